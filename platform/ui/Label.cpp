/*
 * Lays out and draws a text in a view, shrinking the font of a single line when asked to. The
 * setters go through change, which drops the stored measurement and asks for a redraw. The next
 * drawRect then finds the drawn font, derives the style and the text rectangle from it, and keeps
 * all of it for later passes. The public queries textStyle and textRectForBounds work the font out
 * afresh on each call, so they cost measuring where drawing mostly does not.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/ui/Context.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

void Label::init(const Rect& frame) {
  View::init(frame);
  setUserInteractionEnabled(false);
}

// An equal value returns early, so setting the same text again keeps the measurement and causes no
// redraw. A new drawing property needs to be set through here, or drawRect would go on using the
// old layout.
template <typename T>
void Label::change(T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  measured_.reset();
  setNeedsDisplay();
}

void Label::setText(std::string text) { change(text_, std::move(text)); }
void Label::setFont(const Font& font) { change(font_, font); }
void Label::setTextColor(const Color& color) { change(textColor_, color); }
void Label::setTextAlignment(TextAlignment alignment) { change(alignment_, alignment); }
void Label::setNumberOfLines(int lines) { change(numberOfLines_, std::max(lines, 0)); }
void Label::setLineBreakMode(LineBreakMode mode) { change(lineBreakMode_, mode); }
void Label::setAdjustsFontSizeToFitWidth(bool adjusts) { change(adjustsFontSize_, adjusts); }
void Label::setMinimumScaleFactor(double factor) { change(minimumScaleFactor_, std::clamp(factor, 0.0, 1.0)); }
void Label::setShadowColor(std::optional<Color> color) { change(shadowColor_, std::move(color)); }
void Label::setShadowOffset(Size offset) { change(shadowOffset_, offset); }
void Label::setEnabled(bool enabled) { change(enabled_, enabled); }

// Scales by the width ratio first, then corrects. A 17-point text 200 wide in a label 150 wide
// gets 17 * 0.75 = 12.75 points; with a minimum factor of 0.5 the floor is 8.5.
Font Label::drawnFont() const {
  if (!adjustsFontSize_ || numberOfLines_ != 1 || text_.empty()) return font_;
  const double width = TextMeasurer::current()->sizeOfLine(text_, font_).width;
  const double available = bounds().size.width;
  if (width <= available || width <= 0) return font_;
  const double scale = std::max(available / width, minimumScaleFactor_);
  Font shrunk = font_.withSize(font_.pointSize() * scale);
  // Glyph widths do not scale exactly with the size: step down until the line fits.
  const double smallest = font_.pointSize() * minimumScaleFactor_;
  // At most 16 steps of a quarter point, so 4 points in all. A step is taken only if the result
  // stays above the floor, so with a factor of 0 the size still cannot step down to zero.
  for (int step = 0; step < 16 && shrunk.pointSize() - 0.25 > smallest &&
                     TextMeasurer::current()->sizeOfLine(text_, shrunk).width > available;
       ++step)
    shrunk = shrunk.withSize(shrunk.pointSize() - 0.25);
  return shrunk;
}

TextStyle Label::textStyle() const { return textStyleIn(drawnFont()); }

TextStyle Label::textStyleIn(const Font& font) const {
  TextStyle style;
  style.font = font;
  style.color = enabled_ ? textColor_ : textColor_.withAlpha(textColor_.alpha() * 0.5);
  style.alignment = alignment_;
  style.lineBreakMode = lineBreakMode_;
  style.numberOfLines = numberOfLines_;
  return style;
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {};
  const auto measurer = TextMeasurer::current();
  // One line is measured in the full font and ignores the width offered: the answer is the size at
  // which no shrinking is needed.
  if (numberOfLines_ == 1) return measurer->sizeOfLine(text_, font_);
  const double maxHeight = numberOfLines_ > 0 ? numberOfLines_ * measurer->lineHeight(font_) : 0;
  return measurer->sizeWrapped(text_, font_, size.width, lineBreakMode_, maxHeight);
}

Rect Label::textRectForBounds(const Rect& bounds) const { return textRectIn(bounds, drawnFont()); }

Rect Label::textRectIn(const Rect& bounds, const Font& font) const {
  if (text_.empty()) return Rect(bounds.origin.x, bounds.midY(), bounds.size.width, 0);
  const auto measurer = TextMeasurer::current();
  double height = 0;
  if (numberOfLines_ == 1) {
    // A line higher than the label stays centred on it, as on the device, its overflow
    // shared above and below and clipped with the drawing: held to the bounds it would sink.
    height = measurer->sizeOfLine(text_, font).height;
  } else {
    double maxHeight = bounds.size.height;
    // A line is as high as the text's tallest glyphs: Chinese lines stand taller than Latin
    // ones, and a cap from the Latin height alone would drop the last line.
    if (numberOfLines_ > 0)
      maxHeight = std::min(maxHeight, numberOfLines_ * std::max(measurer->lineHeight(font), measurer->sizeOfLine(text_, font).height));
    height = measurer->sizeWrapped(text_, font, bounds.size.width, lineBreakMode_, maxHeight).height;
    height = std::min(height, bounds.size.height);
  }
  return Rect(bounds.origin.x, bounds.origin.y + (bounds.size.height - height) / 2, bounds.size.width, height);
}

void Label::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  if (text_.empty()) return;
  auto measurer = TextMeasurer::current();
  // Bounds and the current measurer can change without passing through change, so both are
  // compared here. The stored shared pointer keeps the old measurer alive, so a new one can never
  // have the same address and be taken for it.
  if (!measured_ || measured_->measurer != measurer || measured_->bounds != bounds()) {
    const Font font = drawnFont();
    measured_ = Measured{std::move(measurer), bounds(), textStyleIn(font), textRectIn(bounds(), font)};
  }
  const Rect& textRect = measured_->textRect;
  const TextStyle& style = measured_->style;
  if (shadowColor_) {
    TextStyle shadow = style;
    shadow.color = *shadowColor_;
    context.drawText(text_, textRect.offsetBy(shadowOffset_.width, shadowOffset_.height), shadow);
  }
  context.drawText(text_, textRect, style);
}

}  // namespace platform
