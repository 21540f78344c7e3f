#pragma once
// TapGestureRecognizer: recognises a touch that ends where it began (within kAllowedMovement
// points) as the tap whose count the touch carries: a touch with tap count 2 is the
// second tap of a double tap. It recognises when that count equals numberOfTapsRequired.
// A control under the touch keeps it from the tap recognisers of the views around it,
// as on the platform, so a button inside a tappable panel still works.

#include "platform/ui/GestureRecognizer.h"

namespace platform {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  QMX_OBJECT(TapGestureRecognizer, GestureRecognizer)

  static constexpr double kAllowedMovement = 10;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

 protected:
  friend class GestureRecognizer;
  TapGestureRecognizer() = default;

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  Point start_;
};

}  // namespace platform
