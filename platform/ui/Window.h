#pragma once
// Window: the root of a view tree on screen. One window at a time is the key
// window; the process keeps it until another becomes key. A window shows its root
// view controller's view over its whole bounds, and hands touches to the view they
// begin in (found by hit testing) until they end.

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ViewController;

class Window : public View {
 public:
  QMX_VIEW(Window, View)

  // The key window, or nothing.
  static std::shared_ptr<Window> keyWindow();
  // nullptr: no key window (tests, between cases).
  static void setKeyWindow(std::shared_ptr<Window> window);

  void makeKeyWindow();
  // Key, and shown.
  void makeKeyAndVisible();
  bool isKeyWindow() const;

  const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
  // Puts the controller's view (loading it) in place of the previous root's view.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // A touch at a point of the window: Began hit-tests and remembers the view;
  // later phases go to that view. Touches that hit nothing are dropped.
  void sendTouch(TouchPhase phase, Point windowPoint);
  // Began and Ended at the same point.
  void tap(Point windowPoint);

 protected:
  Window() = default;
  // A zero frame means the screen's bounds.
  void init(const Rect& frame) override;

 private:
  std::shared_ptr<ViewController> rootViewController_;
  std::weak_ptr<View> touchedView_;  // where the current touch began
};

}  // namespace platform
