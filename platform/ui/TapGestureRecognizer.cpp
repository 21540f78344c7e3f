/*
 * Tells a tap from a drag by the straight distance in window coordinates from where the touch
 * began, failing at a wrong number of touches or taps.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace platform {

void TapGestureRecognizer::touchesBegan(const Touches& touches) {
  if (static_cast<int>(touches.size()) != touchesRequired_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  start_ = touches.front().windowLocation;
}

void TapGestureRecognizer::touchesMoved(const Touches& touches) {
  const Point p = touches.front().windowLocation;
  // An offset of 6 and 8 gives exactly 10 and still passes; going farther fails before the finger
  // lifts.
  if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowedMovement) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touches& touches) {
  const Touch& touch = touches.front();
  const Point p = touch.windowLocation;
  if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowedMovement || touch.tapCount != tapsRequired_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  setState(GestureRecognizerState::Ended);
}

}  // namespace platform
