#pragma once
// Window: the root of a view tree on screen. One window at a time is the key
// window; the process keeps it until another becomes key. A window shows its root
// view controller's view over its whole bounds, and hands touches to the view they
// begin in (found by hit testing) until they end, and to the gesture recognisers of
// that view and the views around it first.
//
// Several windows may be on screen: each has a level (the application's windows lie at
// the normal level, banners at the status bar's, alerts above), and the application
// lists them in level order, the later of one level above the earlier
// (Application::windows). A window is listed from its creation while something keeps it.

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class GestureRecognizer;
class ViewController;

// The platform's window levels.
inline constexpr double kWindowLevelNormal = 0;
inline constexpr double kWindowLevelStatusBar = 1000;
inline constexpr double kWindowLevelAlert = 2000;

class Window : public View {
 public:
  QMX_VIEW(Window, View)

  // The key window, or nothing.
  static std::shared_ptr<Window> keyWindow();
  // nullptr: no key window (tests, between cases).
  static void setKeyWindow(std::shared_ptr<Window> window);

  void makeKeyWindow();
  // Key, and shown above the other windows of its level.
  void makeKeyAndVisible();
  bool isKeyWindow() const;

  double windowLevel() const { return level_; }
  void setWindowLevel(double level);

  // The application.
  std::shared_ptr<Responder> nextResponder() const override;

  const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
  // Puts the controller's view (loading it) in place of the previous root's view.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // A touch at a point of the window, the `tapCount`-th tap in a row at that place:
  // Began hit-tests and remembers the view and the recognisers that take the touch;
  // every phase goes to those recognisers, then to the view, until a recogniser that
  // cancels touches in its view has recognised its gesture (the view then gets
  // touchesCancelled once). Touches that hit nothing are dropped.
  void sendTouch(TouchPhase phase, Point windowPoint, int tapCount = 1);
  // Began and Ended at the same point; a double tap is tap(p, 1) then tap(p, 2).
  void tap(Point windowPoint, int tapCount = 1);

 protected:
  Window() = default;
  // A zero frame means the screen's bounds.
  void init(const Rect& frame) override;

 private:
  friend class Application;

  std::shared_ptr<ViewController> rootViewController_;
  std::weak_ptr<View> touchedView_;  // where the current touch began
  std::vector<std::shared_ptr<GestureRecognizer>> touchRecognizers_;  // those that took the current touch
  bool touchCancelledInView_ = false;  // the view got touchesCancelled for the current touch
  double level_ = kWindowLevelNormal;
  uint64_t order_ = 0;  // later windows of a level lie above earlier ones
};

}  // namespace platform
