/*
 * Draws one keyboard key as a white rounded face over a grey edge with its title centred, and
 * turns a touch ending inside it into a pressKey call on the shared keyboard, passing the key's
 * name and not its title.
 */
#include "platform/ui/KeyboardKeyView.h"

#include "platform/ui/Context.h"
#include "platform/ui/Keyboard.h"

namespace platform {

void KeyboardKeyView::setKey(std::string name, std::string title) {
  if (name == name_ && title == title_) return;
  name_ = std::move(name);
  title_ = std::move(title);
  setNeedsDisplay();
}

void KeyboardKeyView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Rect key = bounds().insetBy(3, 5);
  if (key.isNull()) return;
  context.fillRect(key.offsetBy(0, 1), Color::white(0.53), 5);
  context.fillRect(key, Color::whiteColor(), 5);
  TextStyle style;
  style.font = Font::systemFont(title_.size() > 2 ? 14 : 20);
  style.alignment = TextAlignment::Center;
  style.numberOfLines = 1;
  const double line = style.font.lineHeight();
  context.drawText(title_, Rect(key.minX(), key.midY() - line / 2, key.width(), line), style);
}

void KeyboardKeyView::touchesEnded(const Touches& touches) {
  // A finger that slid off before lifting presses nothing; only the first touch is looked at.
  if (touches.empty() || !pointInside(touches.front().locationIn(this))) return;
  Keyboard::shared().pressKey(name_);
}

}  // namespace platform
