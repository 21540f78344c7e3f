/*
 * Keeps a list of weak window references with a rising order number, and from it answers the
 * stacking order on screen. Orientation changes go into the shared Environment and are announced
 * through the notification centre. Windows call in to be added or brought to the front; the list
 * never keeps a window alive.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace platform {

std::shared_ptr<Application> Application::shared() {
  // The constructor is protected, which std::make_shared cannot reach, hence the plain new.
  static const std::shared_ptr<Application> app(new Application());
  return app;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [](const Entry& e) { return e.window.expired(); });
  // Numbers only rise, so a new window sorts above the others of its level.
  window->order_ = nextOrder_++;
  windows_.push_back(Entry{window, window->order_});
}

void Application::orderFront(Window& window) {
  std::lock_guard lock(mutex_);
  window.order_ = nextOrder_++;
  for (Entry& e : windows_)
    if (e.window.lock().get() == &window) e.order = window.order_;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  // The lock covers only pruning and taking strong references; sorting works on the local list,
  // whose windows cannot go away meanwhile.
  std::vector<std::shared_ptr<Window>> out;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [](const Entry& e) { return e.window.expired(); });
    for (const Entry& e : windows_)
      if (auto w = e.window.lock()) out.push_back(std::move(w));
  }
  // Level decides first, then order: windows with level and order 0/3, 1/2 and 0/1 come out as
  // 0/1, 0/3, 1/2.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a->windowLevel() != b->windowLevel()) return a->windowLevel() < b->windowLevel();
    return a->order_ < b->order_;
  });
  return out;
}

std::vector<std::shared_ptr<Window>> Application::visibleWindows() const {
  auto all = windows();
  std::erase_if(all, [](const auto& w) { return w->isHidden(); });
  return all;
}

std::shared_ptr<Window> Application::keyWindow() const { return Window::keyWindow(); }

void Application::removeAllWindows() {
  // Done before taking the lock, since the mutex is not recursive and a call back into windows()
  // while it is held would deadlock.
  Window::setKeyWindow(nullptr);
  std::lock_guard lock(mutex_);
  windows_.clear();
}

Rect Application::applicationFrame() const { return Environment::current().applicationFrame(); }

InterfaceOrientation Application::statusBarOrientation() const {
  return Environment::current().statusBarOrientation;
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
  Environment env = Environment::current();
  const InterfaceOrientation old = env.statusBarOrientation;
  if (old == orientation) return;
  const std::string key(kApplicationStatusBarOrientationUserInfoKey);
  // Observers still read the old orientation from the environment here; the new one reaches them
  // only through the user info.
  NotificationCenter::defaultCenter().post(std::string(kApplicationWillChangeStatusBarOrientationNotification),
                                           nullptr, {}, Dictionary{{key, static_cast<int64_t>(orientation)}});
  env.statusBarOrientation = orientation;
  Environment::setCurrent(env);
  NotificationCenter::defaultCenter().post(std::string(kApplicationDidChangeStatusBarOrientationNotification), nullptr,
                                           {}, Dictionary{{key, static_cast<int64_t>(old)}});
}

DeviceOrientation Application::deviceOrientation() const { return Environment::current().deviceOrientation; }

// Unlike the status bar setter, this posts even when the orientation stays the same.
void Application::setDeviceOrientation(DeviceOrientation orientation) {
  Environment env = Environment::current();
  env.deviceOrientation = orientation;
  Environment::setCurrent(env);
  NotificationCenter::defaultCenter().post(std::string(kDeviceOrientationDidChangeNotification));
}

bool Application::sendAction(std::string_view selector, Object* target, const std::shared_ptr<Object>& sender) {
  return Responder::sendAction(selector, target, sender);
}

}  // namespace platform
