/*
 * Turns the movement of the first touch into gesture states. All of it rests on start_, kept in
 * window coordinates: touchesBegan() sets it, the movement threshold and translationInView()
 * measure from it, and setTranslation() shifts it.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/View.h"

namespace platform {

Point PanGestureRecognizer::translationInView(const View* view) const {
  const Point now = lastWindowLocation();
  if (!view) return {now.x - start_.x, now.y - start_.y};
  // Both ends are converted and then subtracted, so the view's origin cancels out.
  const Point a = view->convertPointFrom(start_, nullptr);
  const Point b = view->convertPointFrom(now, nullptr);
  return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  const Point now = lastWindowLocation();
  if (!view) {
    // The start moves instead of an offset being stored: with the touch at x 120, a translation of
    // 0 puts it at 120, and a later 130 reads as 10.
    start_ = {now.x - translation.x, now.y - translation.y};
    return;
  }
  const Point local = view->convertPointFrom(now, nullptr);
  start_ = view->convertPointTo({local.x - translation.x, local.y - translation.y}, nullptr);
}

void PanGestureRecognizer::touchesBegan(const Touches& touches) {
  const int n = static_cast<int>(touches.size());
  if (n < minimumTouches_ || n > maximumTouches_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  start_ = touches.front().windowLocation;
}

void PanGestureRecognizer::touchesMoved(const Touches& touches) {
  const Point p = touches.front().windowLocation;
  if (state() == GestureRecognizerState::Possible) {
    // A move of (6, 8) is exactly 10 and begins the gesture; start_ stays, so the translation
    // includes this first stretch.
    if (std::hypot(p.x - start_.x, p.y - start_.y) < kMinimumMovement) return;
    setState(GestureRecognizerState::Began);
    return;
  }
  setState(GestureRecognizerState::Changed);
}

void PanGestureRecognizer::touchesEnded(const Touches& touches) {
  (void)touches;
  setState(state() == GestureRecognizerState::Possible ? GestureRecognizerState::Failed
                                                       : GestureRecognizerState::Ended);
}

}  // namespace platform
