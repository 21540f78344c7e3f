#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/ui/Context.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

// The runs with one value taken out, so the view's own value shows through.
template <typename Clear>
void clearInRuns(AttributedString& text, Clear clear) {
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
  textChanged();
}

void TextView::setText(std::string text) {
  const auto& runs = attributed_.runs();
  const bool plain = runs.empty() || (runs.size() == 1 && runs.front().attributes.empty());
  if (plain && text == attributed_.string()) return;
  attributed_ = AttributedString(std::move(text));
  selection_ = TextRange{attributed_.length(), 0};
  textChanged();
}

void TextView::setFont(const Font& font) {
  clearInRuns(attributed_, [](TextAttributes& a) { a.font.reset(); });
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
  AttributedString filled(attributed_.string());
  const TextAttributes base{font_, textColor_, std::nullopt};
  for (const AttributedString::Run& run : attributed_.runs())
    filled.setAttributes(base.mergedWith(run.attributes), run.range);
  return filled;
}

void TextView::setAttributedText(const AttributedString& text) {
  const TextAttributes first = text.attributesAt(0);
  attributed_ = text;
  selection_ = TextRange{attributed_.length(), 0};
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
  const double oldWidth = bounds().size.width;
  ScrollView::setFrame(frame);
  if (bounds().size.width != oldWidth) textChanged();
}

double TextView::textWidth(double viewWidth) const {
  return std::max(viewWidth - textContainerInset_.left - textContainerInset_.right - 2 * lineFragmentPadding_, 0.0);
}

double TextView::textHeight(double viewWidth) const {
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
  setContentSize(sizeThatFits(bounds().size));
  setNeedsDisplay();
}

AttributedString TextView::displayedText() const {
  if (!secure_) return attributed_;
  std::string dots;
  for (char c : attributed_.string())
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) dots += "\u2022";
  return AttributedString(std::move(dots));
}

void TextView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Rect r = textRect();
  if (editing_) {
    // The cursor after the text, on its last line.
    const auto measurer = TextMeasurer::current();
    const double line = measurer->lineHeight(font_);
    const std::string shown = displayedText().string();
    const auto lines = measurer->wrapLines(shown, font_, std::max(r.width(), 1.0), LineBreakMode::WordWrap);
    const bool endsWithBreak = !shown.empty() && shown.back() == '\n';
    const double y = r.minY() + line * static_cast<double>(lines.empty() ? 0 : lines.size() - (endsWithBreak ? 0 : 1));
    const double x = r.minX() + (lines.empty() || endsWithBreak ? 0 : std::min(r.width(), measurer->sizeOfLine(lines.back(), font_).width));
    context.drawLine(Point{x + 1, y}, Point{x + 1, y + line}, Color(0, 122.0 / 255, 1), 2);
  }
  if (attributed_.string().empty()) return;
  if (r.isEmpty()) return;
  context.drawAttributedText(displayedText(), r, textStyle());
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setSecureTextEntry(bool secure) {
  if (secure == secure_) return;
  secure_ = secure;
  setNeedsDisplay();
}

void TextView::reloadInputViews() {
  if (isFirstResponder()) Keyboard::shared().reloadInputViews(*this);
}

void TextView::setSelectedRange(TextRange range) {
  const std::string& t = attributed_.string();
  const size_t length = attributed_.length();
  const size_t start = std::min(range.location, length);
  const size_t end = std::min(start + std::min(range.length, length), length);
  const size_t s = utf16Length(std::string_view(t).substr(0, utf8OffsetOfUtf16Index(t, start)));
  const size_t e = utf16Length(std::string_view(t).substr(0, utf8OffsetOfUtf16Index(t, end)));
  selection_ = TextRange{s, e - s};
}

void TextView::insertText(std::string_view text) { replace(selection_, text); }

void TextView::deleteBackward() {
  if (selection_.length > 0) {
    replace(selection_, "");
    return;
  }
  if (selection_.location == 0) return;
  const std::string& t = attributed_.string();
  size_t i = utf8OffsetOfUtf16Index(t, selection_.location);
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) break;
  }
  const size_t from = utf16Length(std::string_view(t).substr(0, i));
  replace(TextRange{from, selection_.location - from}, "");
}

void TextView::replace(TextRange range, std::string_view replacement) {
  const std::shared_ptr<Object> keep = shared_from_this();
  const size_t length = attributed_.length();
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  if (auto d = delegate(); d && !d->textView_shouldChangeTextInRange(*this, range, replacement)) return;
  const std::string& old = attributed_.string();
  const size_t start = utf8OffsetOfUtf16Index(old, range.location);
  const size_t end = utf8OffsetOfUtf16Index(old, range.end());
  std::string next = old.substr(0, start);
  next += replacement;
  next += std::string_view(old).substr(end);
  const size_t inserted = utf16Length(replacement);
  // Typed text takes the attributes of the character before it (the first one's at the start).
  const TextAttributes typing = attributed_.attributesAt(range.location > 0 ? range.location - 1 : range.end());
  AttributedString updated(std::move(next));
  for (const AttributedString::Run& run : attributed_.runs()) {
    if (run.range.location < range.location)
      updated.setAttributes(run.attributes, TextRange{run.range.location,
                                                      std::min(run.range.end(), range.location) - run.range.location});
    if (run.range.end() > range.end()) {
      const size_t from = std::max(run.range.location, range.end());
      updated.setAttributes(run.attributes, TextRange{from - range.length + inserted, run.range.end() - from});
    }
  }
  if (inserted > 0) updated.setAttributes(typing, TextRange{range.location, inserted});
  attributed_ = std::move(updated);
  selection_ = TextRange{range.location + inserted, 0};
  textChanged();
  // Keep the end of the text in sight.
  const double overflow = contentSize().height - bounds().height();
  if (overflow > 0) setContentOffset(Point{contentOffset().x, overflow});
  NotificationCenter::defaultCenter().post(std::string(kTextViewTextDidChangeNotification), this);
  if (auto d = delegate()) d->textViewDidChange(*this);
}

bool TextView::canBecomeFirstResponder() const {
  if (!editable_) return false;
  auto d = delegate();
  return !d || d->textViewShouldBeginEditing(const_cast<TextView&>(*this));
}

bool TextView::canResignFirstResponder() const {
  auto d = delegate();
  return !d || d->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

void TextView::didBecomeFirstResponder() {
  editing_ = true;
  selection_ = TextRange{attributed_.length(), 0};
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  NotificationCenter::defaultCenter().post(std::string(kTextViewTextDidBeginEditingNotification), this);
  Keyboard::shared().inputDidBecomeFirstResponder(*this);
}

void TextView::didResignFirstResponder() {
  editing_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  NotificationCenter::defaultCenter().post(std::string(kTextViewTextDidEndEditingNotification), this);
  Keyboard::shared().inputDidResignFirstResponder(*this);
}

void TextView::touchesEnded(const Touches& touches) {
  if (touches.empty() || !editable_ || isFirstResponder()) return;
  if (pointInside(touches.front().locationIn(this))) becomeFirstResponder();
}

}  // namespace platform
