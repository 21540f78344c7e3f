#pragma once
// Application: the one application object of the process, at the end of the responder
// chain. It lists the windows on screen in level order, answers the application frame,
// and changes the status-bar and device orientations, posting the platform's
// notifications for them on the default notification centre (no sender, no object).
// Main thread only.

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/ui/Environment.h"
#include "platform/ui/Responder.h"

namespace platform {

class Window;

// Posted after the device orientation changed.
inline constexpr std::string_view kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
// Posted before and after the status bar turned; userInfo "UIApplicationStatusBarOrientationUserInfoKey" holds
// the new (before) or the old (after) orientation as its number.
inline constexpr std::string_view kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr std::string_view kApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";
inline constexpr std::string_view kApplicationStatusBarOrientationUserInfoKey =
    "UIApplicationStatusBarOrientationUserInfoKey";

class Application : public Responder {
 public:
  QMX_OBJECT(Application, Responder)

  static std::shared_ptr<Application> shared();

  // The windows that are still kept by someone, lowest level first; within a level the
  // earlier below the later (a window made key and visible moves to the top of its level).
  std::vector<std::shared_ptr<Window>> windows() const;
  // Those not hidden, in the same order: what is on screen, back to front.
  std::vector<std::shared_ptr<Window>> visibleWindows() const;
  std::shared_ptr<Window> keyWindow() const;
  // Forgets every window (tests, the gallery between entries); the key window too.
  void removeAllWindows();

  // Environment::applicationFrame of the current environment.
  Rect applicationFrame() const;

  InterfaceOrientation statusBarOrientation() const;
  // Turns the status bar: the environment's orientation changes between the two
  // notifications. Nothing happens when it already has that orientation.
  void setStatusBarOrientation(InterfaceOrientation orientation);
  DeviceOrientation deviceOrientation() const;
  // Sets the environment's device orientation and posts the device notification.
  void setDeviceOrientation(DeviceOrientation orientation);

  // Responder::sendAction.
  bool sendAction(std::string_view selector, Object* target, const std::shared_ptr<Object>& sender);

 protected:
  Application() = default;

 private:
  friend class Window;

  struct Entry {
    std::weak_ptr<Window> window;
    uint64_t order = 0;
  };

  void addWindow(const std::shared_ptr<Window>& window);
  void orderFront(Window& window);

  mutable std::mutex mutex_;  // views are main-thread only; the lock keeps the list sound
  mutable std::vector<Entry> windows_;
  uint64_t nextOrder_ = 1;
};

}  // namespace platform
