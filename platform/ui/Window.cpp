/*
 * Keeps the one key window, fits a root controller's view to the window, and turns touch points
 * into events for recognisers and views. A touch is bound at Began: the hit view and the
 * recognisers that accept it are stored, and later phases reuse them until Ended or Cancelled
 * clears them. In each phase the recognisers run before the view, since one that recognises can
 * take the touch away from it.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Environment.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

// The key window; views are main-thread only, the lock only keeps the slot sound.
std::mutex& keyMutex() {
  static std::mutex m;
  return m;
}

// A strong reference: the key window stays alive until another, or null, replaces it. Callers hold
// keyMutex.
std::shared_ptr<Window>& keySlot() {
  static std::shared_ptr<Window> key;
  return key;
}

}  // namespace

void Window::init(const Rect& frame) {
  View::init(frame == Rect{} ? Environment::current().screenBounds() : frame);
  Application::shared()->addWindow(std::static_pointer_cast<Window>(sharedView()));
}

void Window::setWindowLevel(double level) {
  if (level == level_) return;
  level_ = level;
  setNeedsDisplay();
}

std::shared_ptr<Responder> Window::nextResponder() const { return Application::shared(); }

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
  Application::shared()->orderFront(*this);
}

bool Window::isKeyWindow() const { return keyWindow().get() == this; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == rootViewController_) return;
  // Asking isViewLoaded first avoids building a view just to remove it.
  if (rootViewController_ && rootViewController_->isViewLoaded()) rootViewController_->view()->removeFromSuperview();
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  // May run loadView and viewDidLoad now, before the view has the window's size or a superview.
  const std::shared_ptr<View>& root = rootViewController_->view();
  root->setFrame(bounds());
  root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  addSubview(root);
}

namespace {

// Whether the recogniser attached to `owner` may take a touch that began in `touched`: a
// control keeps its touches from the tap recognisers of the views around it.
bool mayTakeTouch(const GestureRecognizer& recognizer, const View& owner, const View& touched) {
  if (!recognizer.isKindOf(TapGestureRecognizer::staticClassName())) return true;
  if (&owner == &touched) return true;
  // Only the touched view itself is tested, not its ancestors, and a disabled control shields
  // nothing.
  const auto* control = dynamic_cast<const Control*>(&touched);
  return !(control && control->isEnabled());
}

}  // namespace

void Window::sendTouch(TouchPhase phase, Point windowPoint, int tapCount) {
  std::shared_ptr<View> target;
  if (phase == TouchPhase::Began) {
    target = hitTest(windowPoint);
    touchedView_ = target;
    touchRecognizers_.clear();
    touchCancelledInView_ = false;
  } else {
    // The finger may have left the view; it still gets the rest of the touch. If the view is gone,
    // the phase is dropped.
    target = touchedView_.lock();
  }
  if (!target) return;
  Touch touch;
  touch.phase = phase;
  touch.windowLocation = windowPoint;
  touch.tapCount = tapCount < 1 ? 1 : tapCount;
  touch.view = target;
  const Touches touches{touch};

  if (phase == TouchPhase::Began) {
    for (std::shared_ptr<View> v = target; v; v = v->superview()) {
      // Walks a copy, as a delegate asked below may change the view's recognisers.
      for (const auto& r : std::vector(v->gestureRecognizers())) {
        if (!r->isEnabled() || !mayTakeTouch(*r, *v, *target)) continue;
        if (auto d = r->delegate(); d && !d->gestureRecognizer_shouldReceiveTouch(*r, touch)) continue;
        touchRecognizers_.push_back(r);
      }
    }
  }
  // A copy too: an action that sends a touch of its own would clear touchRecognizers_ during the
  // loop.
  const auto recognizers = touchRecognizers_;
  bool cancelView = false;
  for (const auto& r : recognizers) {
    r->handleTouches(phase, touches);
    if (r->hasRecognized() && r->cancelsTouchesInView()) cancelView = true;
  }

  if (!touchCancelledInView_) {
    // The view hears one cancel, then nothing until the next Began. With a recogniser that
    // recognises on Ended, it gets Began and then Cancelled in place of Ended.
    if (cancelView) {
      touchCancelledInView_ = true;
      Touch cancelled = touch;
      cancelled.phase = TouchPhase::Cancelled;
      target->touchesCancelled(Touches{cancelled});
    } else {
      switch (phase) {
        case TouchPhase::Began: target->touchesBegan(touches); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: target->touchesMoved(touches); break;
        case TouchPhase::Ended: target->touchesEnded(touches); break;
        case TouchPhase::Cancelled: target->touchesCancelled(touches); break;
      }
    }
  }
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    for (const auto& r : recognizers) r->reset();
    touchRecognizers_.clear();
    touchedView_.reset();
  }
}

void Window::tap(Point windowPoint, int tapCount) {
  sendTouch(TouchPhase::Began, windowPoint, tapCount);
  sendTouch(TouchPhase::Ended, windowPoint, tapCount);
}

}  // namespace platform
