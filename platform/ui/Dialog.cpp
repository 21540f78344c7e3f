/*
 * Shows and closes dialogs and keeps the process-wide lists of them. present gives the dialog a
 * window and registers it; a tap then runs from touchesEnded through pressButton to close, which
 * takes it off the visible list and the screen. The hooks for subclasses run with the registry's
 * mutex released, so they may show another dialog or read the lists.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/ui/Environment.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// While shown, a dialog is in both lists. history also holds strong references, so a closed dialog
// lives on until newer ones push it out or the registry is cleared; one shown twice appears there
// twice.
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Dialog>> visible;
  std::deque<std::shared_ptr<Dialog>> history;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

int64_t Dialog::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  return static_cast<int64_t>(buttons_.size()) - 1;
}

std::string Dialog::buttonTitleAtIndex(int64_t index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<size_t>(index)];
}

std::any Dialog::associatedObject(const void* key) const {
  auto it = associated_.find(key);
  return it == associated_.end() ? std::any() : it->second;
}

void Dialog::setAssociatedObject(const void* key, std::any value) {
  if (value.has_value())
    associated_[key] = std::move(value);
  else
    associated_.erase(key);
}

void Dialog::placeOnScreen(const Rect& screen) { setFrame(screen); }

void Dialog::touchesEnded(const Touches& touches) {
  if (touches.empty()) return;
  // The point and the button rectangles are both in the dialog's coordinates. Where rectangles
  // overlap, the lowest index wins.
  const Point p = touches.front().locationIn(this);
  const std::vector<Rect> rects = buttonRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    if (!rects[i].isEmpty() && rects[i].contains(p)) return pressButton(static_cast<int64_t>(i));
  }
}

void Dialog::leaveScreen() {
  if (!window_) return;
  // Emptying the member first makes a second call do nothing, while the local keeps the window
  // alive until it is hidden.
  auto window = std::move(window_);
  removeFromSuperview();
  window->setHidden(true);
}

void Dialog::present() {
  if (visible_) return;
  visible_ = true;
  auto self = std::static_pointer_cast<Dialog>(sharedView());
  window_ = View::create<Window>();
  window_->setWindowLevel(kWindowLevelAlert);
  window_->setBackgroundColor(Color::white(0, 0.4));
  window_->addSubview(self);
  placeOnScreen(window_->bounds());
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.visible.push_back(self);
  r.history.push_back(self);
  // With the limit at 64, the 65th showing drops the first.
  if (r.history.size() > kHistoryLimit) r.history.pop_front();
}

void Dialog::close(int64_t index) {
  auto self = std::static_pointer_cast<Dialog>(sharedView());  // the registry may hold the last reference
  willDismiss(index);
  visible_ = false;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.visible, self);
  }
  leaveScreen();
  didDismiss(index);
}

void Dialog::pressButton(int64_t index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return;
  auto self = sharedView();
  didClickButton(index);
  // The click handler may already have closed the dialog; checking again keeps the dismissal hooks
  // from running twice.
  if (visible_) close(index);
}

bool Dialog::pressButtonTitled(std::string_view title) {
  auto it = std::find(buttons_.begin(), buttons_.end(), title);
  if (it == buttons_.end() || !visible_) return false;
  pressButton(it - buttons_.begin());
  return true;
}

void Dialog::dismissWithClickedButtonIndex(int64_t index, bool animated) {
  (void)animated;
  if (visible_) close(index);
}

std::vector<std::shared_ptr<Dialog>> Dialog::visibleDialogs() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The caller gets a copy, so it can walk the dialogs without the lock while others open or
  // close.
  return r.visible;
}

std::vector<std::shared_ptr<Dialog>> Dialog::shownDialogs() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return {r.history.begin(), r.history.end()};
}

void Dialog::clearRegistry() {
  std::vector<std::shared_ptr<Dialog>> closing;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Swapping the list out lets the windows be taken down after the lock is released, and the
    // local list keeps each dialog alive meanwhile.
    closing.swap(r.visible);
    r.history.clear();
  }
  for (const auto& d : closing) {
    d->visible_ = false;
    d->leaveScreen();
  }
}

}  // namespace platform
