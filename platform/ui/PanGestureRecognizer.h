#pragma once
// PanGestureRecognizer: a touch that moves at least kMinimumMovement points from where it
// began. It then begins, changes with every further move, and ends with the touch. The
// translation is the distance moved since it began (or since setTranslation).

#include "platform/ui/GestureRecognizer.h"

namespace platform {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  QMX_OBJECT(PanGestureRecognizer, GestureRecognizer)

  static constexpr double kMinimumMovement = 10;

  int minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(int n) { minimumTouches_ = n < 1 ? 1 : n; }
  int maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(int n) { maximumTouches_ = n < 1 ? 1 : n; }

  // In the coordinates of `view` (window coordinates for nullptr).
  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);

 protected:
  friend class GestureRecognizer;
  PanGestureRecognizer() = default;

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;

 private:
  int minimumTouches_ = 1;
  int maximumTouches_ = 1 << 30;
  Point start_;  // window coordinates the translation counts from
};

}  // namespace platform
