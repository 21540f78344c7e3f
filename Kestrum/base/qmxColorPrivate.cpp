/*
 * Converts between comma-separated texts, packed numbers and platform colours. A text is split
 * once by readParts, and colorOfParts or inverseOfParts builds the colour from the result;
 * withText lets looked-up values take the same path. In the other direction getQmxRed supplies the
 * components, which truncatedByte turns into integers for the number and the text form, while
 * colorXORUIColor inverts them directly.
 */
#include "Kestrum/base/qmxColorPrivate.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

using platform::Color;

namespace {

// The parts of an RGB string as read: missing colour parts 255, missing alpha 1.
struct RgbParts {
  int32_t red = 255;
  int32_t green = 255;
  int32_t blue = 255;
  float alpha = 1;
};

RgbParts readParts(const std::string_view* rgb) {
  RgbParts parts;
  if (!rgb) return parts;
  const std::vector<std::string> pieces = platform::split(*rgb, ",");
  // The guards are independent, so a short text replaces only the leading defaults: "10,20" gives
  // red 10, green 20, blue 255 and alpha 1.
  if (pieces.size() > 0) parts.red = platform::intValue(pieces[0]);
  if (pieces.size() > 1) parts.green = platform::intValue(pieces[1]);
  if (pieces.size() > 2) parts.blue = platform::intValue(pieces[2]);
  if (pieces.size() > 3) parts.alpha = platform::floatValue(pieces[3]);
  return parts;
}

// The colour values are divided in single precision, as the stored settings expect when
// they are converted back.
double byteFraction(int32_t value) { return static_cast<float>(value) / 255.0f; }

Color colorOfParts(const std::string_view* rgb) {
  const RgbParts p = readParts(rgb);
  return Color(byteFraction(p.red), byteFraction(p.green), byteFraction(p.blue), p.alpha);
}

Color inverseOfParts(const std::string_view* rgb) {
  const RgbParts p = readParts(rgb);
  // Parts are not clamped before the subtraction, so 300 inverts to -45/255. With no text the
  // three defaults of 255 invert to opaque black.
  return Color(byteFraction(255 - p.red), byteFraction(255 - p.green), byteFraction(255 - p.blue), 1);
}

// A component times 255, truncated towards zero. Values no integer can hold (a colour
// built from outside numbers) saturate instead of being undefined.
int64_t truncatedByte(double component) {
  // In single precision n / 255 lands at or just above the exact quotient for n from 0 to 255. If
  // the colour returns the component unchanged, 66 therefore truncates back to 66 and not to 65.
  const double v = component * 255;
  // NaN fails both comparisons below and would otherwise reach the cast, which is undefined for
  // it.
  if (std::isnan(v)) return 0;
  // Slightly below 2^63 (about 9.223e18), so a value that passes both checks fits in int64_t.
  constexpr double kLimit = 9.2e18;
  if (v >= kLimit) return std::numeric_limits<int64_t>::max();
  if (v <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// The view lives on this stack frame, so fn has to finish with the pointer before it returns.
template <typename Fn>
Color withText(const platform::Value* rgb, Fn fn) {
  const std::string* text = rgb ? rgb->asString() : nullptr;
  if (!text) return fn(nullptr);
  const std::string_view view(*text);
  return fn(&view);
}

}  // namespace

Color colorWithQmxRGBStr(std::string_view rgb) { return colorOfParts(&rgb); }

Color colorWithQmxRGBStr(const platform::Value* rgb) { return withText(rgb, colorOfParts); }

Color colorXORWithQmxRGBStr(std::string_view rgb) { return inverseOfParts(&rgb); }

Color colorXORWithQmxRGBStr(const platform::Value* rgb) { return withText(rgb, inverseOfParts); }

Color colorWithRGBULong(uint64_t rgb) {
  const double red = static_cast<double>((rgb >> 16) & 0xFF) / 255.0;
  const double green = static_cast<double>((rgb >> 8) & 0xFF) / 255.0;
  const double blue = static_cast<double>(rgb & 0xFF) / 255.0;
  return Color(red, green, blue, 1);
}

Color colorWithChar(int8_t rgb) {
  const int widened = rgb;  // sign-extended; only the low 8 bits are used below
  // For the byte -32 (bits 11100000) the shift gives -1 and the mask leaves 7, so red is 236/255,
  // while green is -16/255 and blue -40/255.
  const int r = (widened >> 5) & 0x07;
  const int g = (widened >> 2) & 0x07;
  const int b = widened & 0x03;
  const float red = static_cast<float>(36 * r - 16) / 255.0f;
  const float green = static_cast<float>(36 * g - 16) / 255.0f;
  const float blue = static_cast<float>(84 * b - 40) / 255.0f;
  return Color(red, green, blue, 1);
}

Color colorXORUIColor(const Color& color) {
  double red = 0, green = 0, blue = 0, alpha = 1;
  if (!getQmxRed(color, &red, &green, &blue, &alpha)) return color;
  return Color((255 - 255 * red) / 255, (255 - 255 * green) / 255, (255 - 255 * blue) / 255, alpha);
}

bool getQmxRed(const Color& color, double* red, double* green, double* blue, double* alpha) {
  double r = 0, g = 0, b = 0, a = 1;
  bool ok = false;
  if (platform::Environment::current().systemMajorVersion() >= 5) {
    ok = color.getRed(&r, &g, &b, &a);
  } else {
    const std::vector<double> components = color.components();
    if (components.size() >= 3) {
      r = components[0];
      g = components[1];
      b = components[2];
      ok = true;
    }
  }
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
  if (alpha) *alpha = a;
  return ok;
}

uint64_t colorToRGBULong(const Color& color) {
  double red = 0, green = 0, blue = 0;
  if (!getQmxRed(color, &red, &green, &blue, nullptr)) return 0xFFFFFF;
  // The mask wraps instead of clamping: a component of 1.5 becomes 382 and is stored as 126, where
  // colorToRGBStr writes 382.
  const auto low8 = [](double c) { return static_cast<uint64_t>(truncatedByte(c)) & 0xFF; };
  return (low8(red) << 16) + (low8(green) << 8) + low8(blue);
}

std::string colorToRGBStr(const Color& color) {
  double red = 0, green = 0, blue = 0;
  if (!getQmxRed(color, &red, &green, &blue, nullptr)) return "";
  return platform::format("%ld,%ld,%ld", truncatedByte(red), truncatedByte(green), truncatedByte(blue));
}
