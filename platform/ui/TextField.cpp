/*
 * Edits and draws one line of text held as UTF-8, while selection_ counts in UTF-16 units, so
 * edits convert between the two. insertText and deleteBackward both end in replace, which asks the
 * delegate, stores the new text and cursor and announces the change through textDidChange; setText
 * skips the delegate and the announcement. The first responder hooks switch editing_, which bears
 * on the clear button, the truncation and the cursor. Drawing, layout and touch handling take
 * their rectangles from the same ForBounds methods, so what is drawn and what reacts agree.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/ui/Context.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

constexpr double kTextPadding = 7;       // between the border and the text of a rounded field
constexpr double kClearButtonSide = 19;
constexpr double kClearButtonMargin = 5;
constexpr double kSmallestAdjustedFont = 9;  // an adjusting font with no minimum stops here

// Byte offset of the start of the character that ends at `end`.
size_t previousCharacterStart(std::string_view text, size_t end) {
  size_t i = end;
  while (i > 0) {
    --i;
    // Bytes of the form 10xxxxxx continue a character, so the walk goes back to the first other
    // byte. For "aé" (bytes 61 C3 A9) and end 3 it passes A9 and stops at C3, giving 1; end 0
    // gives 0.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) break;
  }
  return i;
}

}  // namespace

void TextField::init(const Rect& frame) { Control::init(frame); }

template <typename T>
void TextField::change(T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  setNeedsDisplay();
}

void TextField::setText(std::string text) {
  // Measured before the text is moved away in the next statement. The cursor goes to the end even
  // when the text is unchanged.
  selection_ = TextRange{utf16Length(text), 0};
  change(text_, std::move(text));
}

void TextField::setPlaceholder(std::string placeholder) { change(placeholder_, std::move(placeholder)); }
void TextField::setFont(const Font& font) { change(font_, font); }
void TextField::setTextColor(const Color& color) { change(textColor_, color); }
void TextField::setTextAlignment(TextAlignment alignment) { change(alignment_, alignment); }
void TextField::setBorderStyle(TextBorderStyle style) { change(borderStyle_, style); }
void TextField::setSecureTextEntry(bool secure) { change(secure_, secure); }
void TextField::setAdjustsFontSizeToFitWidth(bool adjusts) { change(adjustsFontSize_, adjusts); }

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  if (mode == clearButtonMode_) return;
  clearButtonMode_ = mode;
  setNeedsLayout();
  setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
  if (view == leftView_) return;
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  if (leftView_) addSubview(leftView_);
  setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view) {
  if (view == rightView_) return;
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  if (rightView_) addSubview(rightView_);
  setNeedsLayout();
}

void TextField::reloadInputViews() {
  if (isFirstResponder()) Keyboard::shared().reloadInputViews(*this);
}

void TextField::setSelectedRange(TextRange range) {
  const size_t length = utf16Length(text_);
  // Both ends are clamped to the text: for "abc" a range at 2 with length 5 becomes 2 with length
  // 1.
  const size_t start = std::min(range.location, length);
  const size_t end = std::min(start + range.length, length);
  // Snapped to whole characters.
  const size_t s = utf16Length(std::string_view(text_).substr(0, utf8OffsetOfUtf16Index(text_, start)));
  const size_t e = utf16Length(std::string_view(text_).substr(0, utf8OffsetOfUtf16Index(text_, end)));
  selection_ = TextRange{s, e - s};
}

void TextField::insertText(std::string_view text) { replace(selection_, text); }

void TextField::deleteBackward() {
  if (selection_.length > 0) {
    replace(selection_, "");
    return;
  }
  if (selection_.location == 0) return;
  // Removes one code point, not one UTF-16 unit. In "a😀" with the cursor at 3, end is byte 5 and
  // start byte 1, so the range is 1 with length 2 and the surrogate pair goes as a whole.
  const size_t end = utf8OffsetOfUtf16Index(text_, selection_.location);
  const size_t start = previousCharacterStart(text_, end);
  const size_t from = utf16Length(std::string_view(text_).substr(0, start));
  replace(TextRange{from, selection_.location - from}, "");
}

void TextField::replace(TextRange range, std::string_view replacement) {
  // Holds the field alive through the delegate and the observers, which may drop the last other
  // reference to it.
  const std::shared_ptr<Object> keep = shared_from_this();
  if (auto d = delegate(); d && !d->textField_shouldChangeCharactersInRange(*this, range, replacement)) return;
  const size_t start = utf8OffsetOfUtf16Index(text_, range.location);
  const size_t end = utf8OffsetOfUtf16Index(text_, range.location + range.length);
  std::string next = text_.substr(0, start);
  next += replacement;
  next += std::string_view(text_).substr(end);
  // Replacing the "a" of "cat" (range at 1, length 1) by "oo" gives "coot"; the cursor is the
  // UTF-16 length of "coo", 3.
  const size_t cursor = utf16Length(std::string_view(next).substr(0, start + replacement.size()));
  text_ = std::move(next);
  selection_ = TextRange{cursor, 0};
  textDidChange();
}

void TextField::textDidChange() {
  setNeedsDisplay();
  setNeedsLayout();
  NotificationCenter::defaultCenter().post(std::string(kTextFieldTextDidChangeNotification), this);
  sendActionsForControlEvents(ControlEvent::EditingChanged);
}

void TextField::returnKeyPressed() {
  const std::shared_ptr<Object> keep = shared_from_this();
  if (auto d = delegate()) d->textFieldShouldReturn(*this);
  sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
}

bool TextField::canBecomeFirstResponder() const {
  // A disabled field refuses without asking the delegate; an enabled one with no delegate accepts.
  if (!isEnabled()) return false;
  auto d = delegate();
  return !d || d->textFieldShouldBeginEditing(const_cast<TextField&>(*this));
}

bool TextField::canResignFirstResponder() const {
  auto d = delegate();
  return !d || d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder() {
  // Set before the callbacks, so that the geometry a handler asks for already fits the editing
  // state. The keyboard is told last, after the event, the delegate and the notification.
  editing_ = true;
  selection_ = TextRange{utf16Length(text_), 0};
  setNeedsDisplay();
  setNeedsLayout();
  sendActionsForControlEvents(ControlEvent::EditingDidBegin);
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  NotificationCenter::defaultCenter().post(std::string(kTextFieldTextDidBeginEditingNotification), this);
  Keyboard::shared().inputDidBecomeFirstResponder(*this);
}

void TextField::didResignFirstResponder() {
  editing_ = false;
  setNeedsDisplay();
  setNeedsLayout();
  sendActionsForControlEvents(ControlEvent::EditingDidEnd);
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  NotificationCenter::defaultCenter().post(std::string(kTextFieldTextDidEndEditingNotification), this);
  Keyboard::shared().inputDidResignFirstResponder(*this);
}

bool TextField::isClearButtonShown() const {
  // An empty field has nothing to clear in any mode. textRectForBounds, drawRect and touchesEnded
  // all ask here, so the room kept, the button drawn and the tap area go together.
  if (text_.empty()) return false;
  switch (clearButtonMode_) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::WhileEditing: return editing_;
    case TextFieldViewMode::UnlessEditing: return !editing_;
    case TextFieldViewMode::Always: return true;
  }
  return false;
}

Rect TextField::leftViewRectForBounds(const Rect& bounds) const {
  if (!leftView_) return Rect(bounds.origin, Size{0, 0});
  const Size s = leftView_->frame().size;
  return Rect(bounds.minX(), bounds.midY() - s.height / 2, s.width, s.height);
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const {
  if (!rightView_) return Rect(bounds.maxX(), bounds.minY(), 0, 0);
  const Size s = rightView_->frame().size;
  return Rect(bounds.maxX() - s.width, bounds.midY() - s.height / 2, s.width, s.height);
}

Rect TextField::clearButtonRectForBounds(const Rect& bounds) const {
  // In a 200 by 30 field without a right view, right is 195 and the button's rectangle starts at
  // 176, 5.5.
  const double right = bounds.maxX() - (rightView_ ? rightView_->frame().width() : 0) - kClearButtonMargin;
  return Rect(right - kClearButtonSide, bounds.midY() - kClearButtonSide / 2, kClearButtonSide, kClearButtonSide);
}

Rect TextField::textRectForBounds(const Rect& bounds) const {
  const double pad = borderStyle_ == TextBorderStyle::None ? 0 : kTextPadding;
  const double left = (leftView_ ? leftView_->frame().width() : 0) + pad;
  double right = (rightView_ ? rightView_->frame().width() : 0) + pad;
  if (isClearButtonShown()) right += kClearButtonSide + kClearButtonMargin;
  // A rounded 200 wide field with a 20 wide left view and the clear button shown has left 27 and
  // right 7 + 19 + 5 = 31, which leaves 142 for the text. The maximum stops the width at 0 when
  // the sides take more than there is.
  return Rect(bounds.minX() + left, bounds.minY(), std::max(0.0, bounds.width() - left - right), bounds.height());
}

Rect TextField::editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

Rect TextField::placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

std::string TextField::displayedText() const {
  if (!secure_) return text_;
  std::string dots;
  // One bullet for each byte that starts a character, so "é" with its two bytes gives one.
  // Measuring uses this string too, which keeps the shrinking and the cursor in step with the
  // dots.
  for (size_t i = 0; i < text_.size(); ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) dots += "\u2022";
  return dots;
}

Font TextField::drawnFont() const {
  if (!adjustsFontSize_ || text_.empty()) return font_;
  const double width = TextMeasurer::current()->sizeOfLine(displayedText(), font_).width;
  const double available = textRectForBounds(bounds()).width();
  if (width <= available || width <= 0) return font_;
  const double smallest = minimumFontSize_ > 0 ? minimumFontSize_ : kSmallestAdjustedFont;
  // Shrinks in proportion: 17 points, text 200 wide and room for 150 give 12.75. Room for 50 would
  // give 4.25 and stops at 9 when no minimum is set. The inner minimum keeps a font that is
  // already smaller, say 8 points, from being enlarged to that limit.
  return font_.withSize(std::max(font_.pointSize() * available / width, std::min(smallest, font_.pointSize())));
}

void TextField::layoutSubviews() {
  if (leftView_) leftView_->setFrame(leftViewRectForBounds(bounds()));
  if (rightView_) rightView_->setFrame(rightViewRectForBounds(bounds()));
}

void TextField::drawTextInRect(Context& context, const Rect& rect) const {
  TextStyle style;
  style.font = drawnFont();
  style.color = textColor_;
  style.alignment = alignment_;
  style.numberOfLines = 1;
  style.lineBreakMode = editing_ ? LineBreakMode::Clip : LineBreakMode::TruncateTail;
  const double line = TextMeasurer::current()->lineHeight(style.font);
  context.drawText(displayedText(), Rect(rect.minX(), rect.midY() - line / 2, rect.width(), line), style);
}

void TextField::drawPlaceholderInRect(Context& context, const Rect& rect) const {
  TextStyle style;
  // The placeholder keeps the full font; the shrinking in drawnFont is for the field's text only.
  style.font = font_;
  style.color = Color::white(0.7);
  style.alignment = alignment_;
  style.numberOfLines = 1;
  const double line = TextMeasurer::current()->lineHeight(font_);
  context.drawText(placeholder_, Rect(rect.minX(), rect.midY() - line / 2, rect.width(), line), style);
}

void TextField::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Rect b = bounds();
  switch (borderStyle_) {
    case TextBorderStyle::None: break;
    // The inset by half the line width keeps the whole stroke inside the bounds.
    case TextBorderStyle::Line: context.strokeRect(b.insetBy(0.5, 0.5), Color::black(), 1); break;
    case TextBorderStyle::Bezel: context.strokeRect(b.insetBy(0.5, 0.5), Color::gray(), 1); break;
    case TextBorderStyle::RoundedRect:
      context.fillRect(b, Color::whiteColor(), 5);
      context.strokeRect(b.insetBy(0.5, 0.5), Color::white(0.8), 1, 5);
      break;
  }
  const Rect textRect = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
  if (text_.empty()) {
    if (!placeholder_.empty()) drawPlaceholderInRect(context, placeholderRectForBounds(b));
  } else {
    drawTextInRect(context, textRect);
  }
  if (editing_) {
    // The cursor after the text.
    const Font font = drawnFont();
    const auto measurer = TextMeasurer::current();
    // Capped at the rectangle, so the cursor of a text too long for it stays at the right edge.
    const double width = std::min(textRect.width(), text_.empty() ? 0 : measurer->sizeOfLine(displayedText(), font).width);
    double x = textRect.minX() + width;
    // Centred text reaches half its width past the middle: 100 wide text around 87 puts x at 137.
    if (alignment_ == TextAlignment::Center) x = textRect.midX() + width / 2;
    if (alignment_ == TextAlignment::Right) x = textRect.maxX();
    const double line = measurer->lineHeight(font);
    context.drawLine(Point{x + 1, textRect.midY() - line / 2}, Point{x + 1, textRect.midY() + line / 2},
                     Color(0, 122.0 / 255, 1), 2);
  }
  if (isClearButtonShown()) {
    const Rect r = clearButtonRectForBounds(b);
    context.fillRect(r, Color::white(0.7), r.width() / 2);
    TextStyle style;
    style.font = Font::boldSystemFont(13);
    style.color = Color::whiteColor();
    style.alignment = TextAlignment::Center;
    style.numberOfLines = 1;
    const double line = TextMeasurer::current()->lineHeight(style.font);
    context.drawText("\u00d7", Rect(r.minX(), r.midY() - line / 2, r.width(), line), style);
  }
}

void TextField::touchesEnded(const Touches& touches) {
  const std::shared_ptr<Object> keep = shared_from_this();
  if (!touches.empty() && isEnabled()) {
    const Point p = touches.front().locationIn(this);
    // The clear button is drawn, not a view of its own, so its taps are found here by rectangle.
    // Clearing asks textFieldShouldClear instead of going through replace, and does not make the
    // field first responder.
    if (isClearButtonShown() && clearButtonRectForBounds(bounds()).contains(p)) {
      if (auto d = delegate(); !d || d->textFieldShouldClear(*this)) {
        text_.clear();
        selection_ = TextRange{};
        textDidChange();
      }
    } else if (!isFirstResponder() && pointInside(p)) {
      becomeFirstResponder();
    }
  }
  Control::touchesEnded(touches);
}

}  // namespace platform
