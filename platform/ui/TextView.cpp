/*
 * Shows attributed text in a scrolling view, with a font and colour of the view's own for runs
 * that set none. Changes that can alter the text's height end in textChanged, which measures again
 * at the current width, sets the content size and asks for a redraw. Changes of colour or
 * alignment only ask for the redraw.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Context.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

// The runs with one value taken out, so the view's own value shows through.
template <typename Clear>
void clearInRuns(AttributedString& text, Clear clear) {
  // Loops over a copy, because setAttributes works on the same text whose runs are being read.
  const std::vector<AttributedString::Run> runs = text.runs();
  for (const AttributedString::Run& run : runs) {
    TextAttributes a = run.attributes;
    clear(a);
    text.setAttributes(a, run.range);
  }
}

}  // namespace

void TextView::init(const Rect& frame) {
  ScrollView::init(frame);
  // Even without text this sets a content size: one line's height plus the insets.
  textChanged();
}

void TextView::setText(std::string text) {
  const auto& runs = attributed_.runs();
  // An equal string is skipped only when no run carries attributes; otherwise setting it again
  // replaces the text and so drops them.
  const bool plain = runs.empty() || (runs.size() == 1 && runs.front().attributes.empty());
  if (plain && text == attributed_.string()) return;
  attributed_ = AttributedString(std::move(text));
  textChanged();
}

void TextView::setFont(const Font& font) {
  clearInRuns(attributed_, [](TextAttributes& a) { a.font.reset(); });
  // The runs may just have lost their fonts, so a redraw is needed even when the view's font is
  // the same. The height is measured with font_ alone and stays as it was.
  if (font_ == font) return setNeedsDisplay();
  font_ = font;
  textChanged();
}

void TextView::setTextColor(const Color& color) {
  clearInRuns(attributed_, [](TextAttributes& a) { a.foregroundColor.reset(); });
  textColor_ = color;
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  setNeedsDisplay();
}

AttributedString TextView::attributedText() const {
  // Fills in a separate copy, so the view's font and colour don't become attributes of the stored
  // runs.
  AttributedString filled(attributed_.string());
  const TextAttributes base{font_, textColor_, std::nullopt};
  for (const AttributedString::Run& run : attributed_.runs())
    filled.setAttributes(base.mergedWith(run.attributes), run.range);
  return filled;
}

void TextView::setAttributedText(const AttributedString& text) {
  const TextAttributes first = text.attributesAt(0);
  attributed_ = text;
  // The first character's font and colour become the view's own; a value it lacks leaves the
  // view's as it was.
  if (first.font) font_ = *first.font;
  if (first.foregroundColor) textColor_ = *first.foregroundColor;
  textChanged();
}

void TextView::setTextContainerInset(const EdgeInsets& insets) {
  if (textContainerInset_ == insets) return;
  textContainerInset_ = insets;
  textChanged();
}

void TextView::setLineFragmentPadding(double padding) {
  if (lineFragmentPadding_ == padding) return;
  lineFragmentPadding_ = padding;
  textChanged();
}

void TextView::setFrame(const Rect& frame) {
  // Read before the base class applies the frame. Wrapping depends on the width alone, so a change
  // of height needs no new measuring.
  const double oldWidth = bounds().size.width;
  ScrollView::setFrame(frame);
  if (bounds().size.width != oldWidth) textChanged();
}

double TextView::textWidth(double viewWidth) const {
  // A view 320 wide with side insets of 8 and a padding of 5 leaves 320 - 16 - 10 = 294. Never
  // below 0.
  return std::max(viewWidth - textContainerInset_.left - textContainerInset_.right - 2 * lineFragmentPadding_, 0.0);
}

double TextView::textHeight(double viewWidth) const {
  // sizeWrapped gives an empty text no height, so one line is counted here instead.
  if (attributed_.string().empty()) return TextMeasurer::current()->lineHeight(font_);
  const double width = textWidth(viewWidth);
  // No room for a single character still takes lines, never an unwrapped row.
  return TextMeasurer::current()
      ->sizeWrapped(attributed_.string(), font_, std::max(width, 1.0), LineBreakMode::WordWrap)
      .height;
}

Rect TextView::textRect() const {
  const double width = bounds().size.width;
  return Rect(textContainerInset_.left + lineFragmentPadding_, textContainerInset_.top, textWidth(width),
              textHeight(width));
}

Size TextView::sizeThatFits(Size size) const {
  // Only the text's height is rounded up: 40.3 with insets of 8 above and below gives 41 + 16 =
  // 57. The width comes back as given.
  return {size.width, std::ceil(textHeight(size.width)) + textContainerInset_.top + textContainerInset_.bottom};
}

TextStyle TextView::textStyle() const {
  TextStyle style;
  style.font = font_;
  style.color = textColor_;
  style.alignment = alignment_;
  style.lineBreakMode = LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  return style;
}

void TextView::textChanged() {
  // Reads the stored text, font and insets, so callers store their new values first.
  setContentSize(sizeThatFits(bounds().size));
  setNeedsDisplay();
}

void TextView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  if (attributed_.string().empty()) return;
  const Rect r = textRect();
  // Insets and padding that use up the whole width leave nothing to draw in.
  if (r.isEmpty()) return;
  context.drawAttributedText(attributed_, r, textStyle());
}

}  // namespace platform
