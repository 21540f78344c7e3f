#pragma once
// GestureRecognizerDelegate: what a recogniser asks its delegate (not retained). Every
// operation has the platform's answer for a delegate without it as its default.

#include "platform/ui/Touch.h"

namespace platform {

class GestureRecognizer;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;

  // Asked before the recogniser leaves the possible state; NO makes it fail.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }
  // Asked when a touch begins, before the recogniser sees it; NO keeps the touch from it.
  virtual bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
    (void)recognizer;
    (void)touch;
    return true;
  }
  // Kept for the delegates that answer it; every recogniser of a touch sees the touch here.
  virtual bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                                    GestureRecognizer& other) {
    (void)recognizer;
    (void)other;
    return false;
  }
};

}  // namespace platform
