#include "Kestrum/base/qmxLabelPrivate.h"

#include <string>

#include "platform/ui/TextMeasurer.h"

namespace {

// Whole lines the label could show below its wrapped text: (H - text height) / line
// height, with H the line height times the label's line count. An unlimited label (0
// lines) and a text with no height have none.
int freeLines(const platform::Label& label) {
  const auto measurer = platform::TextMeasurer::current();
  const double lineHeight = measurer->sizeOfLine(label.text(), label.font()).height;
  if (lineHeight <= 0) return 0;
  const double most = lineHeight * label.numberOfLines();
  const double textHeight =
      measurer->sizeWrapped(label.text(), label.font(), label.frame().size.width, label.lineBreakMode(), most).height;
  return static_cast<int>((most - textHeight) / lineHeight);
}

}  // namespace

void alignTop(platform::Label& label) {
  const int n = freeLines(label);
  if (n <= 0) return;
  std::string text = label.text();
  for (int i = 0; i < n; ++i) text += "\n ";
  label.setText(std::move(text));
}

void alignBottom(platform::Label& label) {
  const int n = freeLines(label);
  if (n <= 0) return;
  std::string text = label.text();
  for (int i = 0; i < n; ++i) text = " \n" + text;
  label.setText(std::move(text));
}
