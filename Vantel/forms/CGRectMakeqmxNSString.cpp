/*
 * Overlays the parts of a comma-separated string on an array of defaults, so a component changes
 * only where its part has text.
 */
#include "Vantel/forms/CGRectMakeqmxNSString.h"

#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

platform::Rect CGRectMakeqmxNSString(std::string_view rect, double defaultX, double defaultY, double defaultWidth,
                                     double defaultHeight, double baseWidth, double baseHeight) {
  double values[4] = {defaultX, defaultY, defaultWidth, defaultHeight};
  const double bases[4] = {baseWidth, baseHeight, baseWidth, baseHeight};
  if (!rect.empty()) {
    const std::vector<std::string> parts = platform::split(rect, ",");
    for (size_t i = 0; i < parts.size() && i < 4; ++i) {
      const std::string& part = parts[i];
      if (part.empty()) continue;
      // Single precision, widened, as the platform's float reader gives it.
      double value = static_cast<double>(platform::floatValue(part));
      // The number is read up to the sign, then scaled by the base at the same index: "25%" as
      // width on a base width of 320 gives 80.
      if (part.back() == '%') value = value * bases[i] / 100.0;
      values[i] = value;
    }
  }
  return platform::Rect(values[0], values[1], values[2], values[3]);
}
