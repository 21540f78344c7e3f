#pragma once
// Switch: the platform's on/off toggle switch. A rounded track, filled with the on tint
// while on, and a round knob that sits at the left end while off and at the right end
// while on. The switch keeps its own size (kWidth x kHeight); a frame only places it.
//
// Every change of the state goes through setOn(on, animated), which subclasses may extend:
// code calls it (setOn(on) is the same without animation), and so does the end of a tap or
// a drag, with animation. An animated change slides the knob in a view animation of
// kAnimationDuration on the clock. Code never sends ValueChanged; a touch sends it only
// when it changed the state.
//
// Touches: a tap (a touch that ends inside without having moved more than kDragSlop)
// toggles. A drag carries the knob with the finger and, wherever the touch ends, leaves
// the switch on the side the knob's centre is on. A tap that ends outside changes nothing;
// a cancelled touch puts the knob back. A disabled switch takes no touches.
//
// Main thread only.

#include <memory>
#include <optional>

#include "platform/ui/Control.h"

namespace platform {

class Switch : public Control {
 public:
  QMX_VIEW(Switch, Control)

  static constexpr double kWidth = 51;
  static constexpr double kHeight = 31;
  // Knob diameter and its distance from the track's edge.
  static constexpr double kKnobSize = 27;
  static constexpr double kKnobInset = 2;
  static constexpr double kAnimationDuration = 0.25;
  // How far a touch moves before it counts as a drag.
  static constexpr double kDragSlop = 4;

  bool isOn() const { return on_; }
  void setOn(bool on) { setOn(on, false); }
  virtual void setOn(bool on, bool animated);

  // Nothing: the platform's colours (green; light grey; white).
  const std::optional<Color>& onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<Color> color);
  // The edge of the track while off.
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  const std::optional<Color>& thumbTintColor() const { return thumbTintColor_; }
  void setThumbTintColor(std::optional<Color> color);

  // Where the knob rests for a state, in the switch's coordinates.
  static Rect knobRectFor(bool on);
  // Where the knob is now (mid-drag it follows the finger).
  Rect knobFrame() const;

  void setFrame(const Rect& frame) override;
  Size sizeThatFits(Size size) const override;
  void drawRect(Context& context, const Rect& rect) const override;

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 protected:
  Switch() = default;
  void init(const Rect& frame) override;

 private:
  class Knob;

  void placeKnob(const Rect& frame, bool animated);

  bool on_ = false;
  std::optional<Color> onTintColor_;
  std::optional<Color> tintColor_;
  std::optional<Color> thumbTintColor_;
  std::shared_ptr<Knob> knob_;
  // The touch being tracked.
  double touchStartX_ = 0;
  bool touchStartOn_ = false;
  bool dragged_ = false;
};

}  // namespace platform
