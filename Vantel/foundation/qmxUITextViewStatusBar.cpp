#include "Vantel/foundation/qmxUITextViewStatusBar.h"

#include <algorithm>
#include <vector>

#include "platform/ui/Context.h"
#include "platform/ui/TextMeasurer.h"

using platform::Rect;

void qmxUITextViewStatusBar::init(const Rect& frame) {
  ScrollView::init(frame);
  updateContentSize();
}

void qmxUITextViewStatusBar::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  updateContentSize();
  setNeedsDisplay();
}

void qmxUITextViewStatusBar::setFont(const platform::Font& font) {
  if (font == font_) return;
  font_ = font;
  updateContentSize();
  setNeedsDisplay();
}

void qmxUITextViewStatusBar::setTextColor(const platform::Color& color) {
  if (color == textColor_) return;
  textColor_ = color;
  setNeedsDisplay();
}

void qmxUITextViewStatusBar::setTextAlignment(platform::TextAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  setNeedsDisplay();
}

void qmxUITextViewStatusBar::setFrame(const Rect& frame) {
  ScrollView::setFrame(frame);
  updateContentSize();
}

std::vector<std::string> qmxUITextViewStatusBar::lines() const {
  if (text_.empty()) return {};
  // A width left with no room still wraps somewhere rather than not at all.
  const double width = std::max(1.0, bounds().size.width - 2 * kLinePadding);
  return platform::TextMeasurer::current()->wrapLines(text_, font_, width, platform::LineBreakMode::WordWrap);
}

void qmxUITextViewStatusBar::updateContentSize() {
  const double count = static_cast<double>(lines().size());
  setContentSize({bounds().size.width, count * platform::TextMeasurer::current()->lineHeight(font_)});
}

void qmxUITextViewStatusBar::drawRect(platform::Context& context, const Rect& rect) const {
  (void)rect;
  if (text_.empty()) return;
  const double width = bounds().size.width - 2 * kLinePadding;
  const double line = platform::TextMeasurer::current()->lineHeight(font_);
  platform::TextStyle style;
  style.font = font_;
  style.color = textColor_;
  style.alignment = alignment_;
  style.lineBreakMode = platform::LineBreakMode::Clip;
  style.numberOfLines = 1;
  // Line by line at the measured places, so a scroll of one line height shows the next line
  // exactly where the first one was.
  const std::vector<std::string> all = lines();
  for (size_t i = 0; i < all.size(); ++i)
    context.drawText(all[i], Rect(kLinePadding, static_cast<double>(i) * line, width, line), style);
}

void qmxUITextViewStatusBar::touchesEnded(const platform::Touches& touches) {
  auto self = sharedAs<qmxUITextViewStatusBar>();  // the delegate may close the banner
  if (auto delegate = qmxDelegate()) delegate->qmxStatusBarClicked(nullptr);
  // The base passes the touch on to the superview (the banner).
  ScrollView::touchesEnded(touches);
}
