/*
 * Wraps a text field as its delegate and editing target, and passes focus, typing and the return
 * key on to the search bar's delegate, with itself as the sender. Text and focus live in the
 * field; the bar keeps the look and redraws when a part of it changes. Without a delegate, editing
 * is allowed and events are dropped.
 */
#include "platform/ui/SearchBar.h"

#include <algorithm>

#include "platform/ui/Context.h"

namespace platform {

void SearchBar::init(const Rect& frame) {
  // The field is made before the base init, so the frame can place it. shared_from_this needs a
  // shared_ptr owner, so this cannot run from the constructor.
  field_ = View::create<TextField>();
  field_->setBorderStyle(TextBorderStyle::RoundedRect);
  field_->setFont(Font::systemFont(14));
  field_->setDelegate(std::static_pointer_cast<SearchBar>(shared_from_this()));
  field_->addTarget(shared_from_this(),
                    [](Object& target, Control&) { static_cast<SearchBar&>(target).textDidChange(); },
                    ControlEvent::EditingChanged);
  addSubview(field_);
  View::init(frame);
}

void SearchBar::setFrame(const Rect& frame) {
  View::setFrame(frame);
  // A frame may be set before init has made the field.
  if (field_) layoutSubviews();
}

void SearchBar::layoutSubviews() {
  const Rect b = bounds();
  // A bar of 320 by 44 gives a field of 308 by 36; one narrower than both insets gives width 0,
  // not a negative one.
  field_->setFrame(Rect(kFieldInsetX, kFieldInsetY, std::max(0.0, b.width() - 2 * kFieldInsetX),
                        std::max(0.0, b.height() - 2 * kFieldInsetY)));
}

void SearchBar::setTranslucent(bool translucent) {
  if (translucent_ == translucent) return;
  translucent_ = translucent;
  setNeedsDisplay();
}

void SearchBar::setTintColor(std::optional<Color> color) {
  if (tintColor_ == color) return;
  tintColor_ = std::move(color);
  setNeedsDisplay();
}

void SearchBar::setBarTintColor(std::optional<Color> color) {
  if (barTintColor_ == color) return;
  barTintColor_ = std::move(color);
  setNeedsDisplay();
}

void SearchBar::setBackgroundImage(std::shared_ptr<const Image> image) {
  if (backgroundImage_ == image) return;
  backgroundImage_ = std::move(image);
  setNeedsDisplay();
}

bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }

bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

void SearchBar::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Rect b = bounds();
  if (backgroundImage_) {
    context.drawImage(*backgroundImage_, b);
    // The image replaces the fill entirely, so tint and translucency do not affect it.
    return;
  }
  Color fill = barTintColor_.value_or(Color::rgba(201.0 / 255, 201.0 / 255, 206.0 / 255));
  // Scales the colour's own alpha: 1 becomes 0.85, 0.5 becomes 0.425.
  if (translucent_) fill = fill.withAlpha(fill.alpha() * 0.85);
  context.fillRect(b, fill);
}

bool SearchBar::textFieldShouldBeginEditing(TextField& textField) {
  (void)textField;
  const auto d = delegate();
  return !d || d->searchBarShouldBeginEditing(*this);
}

void SearchBar::textFieldDidBeginEditing(TextField& textField) {
  (void)textField;
  if (const auto d = delegate()) d->searchBarTextDidBeginEditing(*this);
}

void SearchBar::textFieldDidEndEditing(TextField& textField) {
  (void)textField;
  if (const auto d = delegate()) d->searchBarTextDidEndEditing(*this);
}

bool SearchBar::textFieldShouldReturn(TextField& textField) {
  (void)textField;
  // The delegate may release the bar during the call; this holds it until the method returns.
  const std::shared_ptr<Object> keep = shared_from_this();
  if (const auto d = delegate()) d->searchBarSearchButtonClicked(*this);
  return true;
}

void SearchBar::textDidChange() {
  const std::shared_ptr<Object> keep = shared_from_this();
  if (const auto d = delegate()) d->searchBar_textDidChange(*this, field_->text());
}

}  // namespace platform
