#include "platform/ui/Dialog.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace platform {

namespace {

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

void Dialog::present() {
  if (visible_) return;
  visible_ = true;
  auto self = std::static_pointer_cast<Dialog>(sharedView());
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.visible.push_back(self);
  r.history.push_back(self);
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
  didDismiss(index);
}

void Dialog::pressButton(int64_t index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return;
  auto self = sharedView();
  didClickButton(index);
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
    closing.swap(r.visible);
    r.history.clear();
  }
  for (const auto& d : closing) d->visible_ = false;
}

}  // namespace platform
