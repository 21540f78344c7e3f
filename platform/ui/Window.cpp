#include "platform/ui/Window.h"

#include <mutex>

#include "platform/ui/Environment.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

// The key window; views are main-thread only, the lock only keeps the slot sound.
std::mutex& keyMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Window>& keySlot() {
  static std::shared_ptr<Window> key;
  return key;
}

}  // namespace

void Window::init(const Rect& frame) {
  View::init(frame == Rect{} ? Environment::current().screenBounds() : frame);
}

std::shared_ptr<Window> Window::keyWindow() {
  std::lock_guard lock(keyMutex());
  return keySlot();
}

void Window::setKeyWindow(std::shared_ptr<Window> window) {
  std::lock_guard lock(keyMutex());
  keySlot() = std::move(window);
}

void Window::makeKeyWindow() { setKeyWindow(std::static_pointer_cast<Window>(sharedView())); }

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  setHidden(false);
}

bool Window::isKeyWindow() const { return keyWindow().get() == this; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == rootViewController_) return;
  if (rootViewController_ && rootViewController_->isViewLoaded()) rootViewController_->view()->removeFromSuperview();
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  const std::shared_ptr<View>& root = rootViewController_->view();
  root->setFrame(bounds());
  root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  addSubview(root);
}

void Window::sendTouch(TouchPhase phase, Point windowPoint) {
  std::shared_ptr<View> target;
  if (phase == TouchPhase::Began) {
    target = hitTest(windowPoint);
    touchedView_ = target;
  } else {
    target = touchedView_.lock();
  }
  if (!target) return;
  Touch touch;
  touch.phase = phase;
  touch.windowLocation = windowPoint;
  touch.view = target;
  const Touches touches{touch};
  switch (phase) {
    case TouchPhase::Began: target->touchesBegan(touches); break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary: target->touchesMoved(touches); break;
    case TouchPhase::Ended: target->touchesEnded(touches); break;
    case TouchPhase::Cancelled: target->touchesCancelled(touches); break;
  }
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touchedView_.reset();
}

void Window::tap(Point windowPoint) {
  sendTouch(TouchPhase::Began, windowPoint);
  sendTouch(TouchPhase::Ended, windowPoint);
}

}  // namespace platform
