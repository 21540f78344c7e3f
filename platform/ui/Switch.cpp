/*
 * Draws a rounded track and slides a knob subview over it, turning each tracked touch into a tap
 * or a drag. touchesBegan notes the start x and state, touchesMoved shifts the knob from that
 * start, and touchesEnded picks the new state from the knob's place or from the tap. The state
 * itself is written only in setOn, so during a drag the knob moves while on_ stays as it was.
 */
#include "platform/ui/Switch.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"
#include "platform/ui/Context.h"

namespace platform {

namespace {

Color defaultOnTint() { return Color(76 / 255.0, 217 / 255.0, 100 / 255.0); }
Color defaultTint() { return Color(229 / 255.0, 229 / 255.0, 229 / 255.0); }

}  // namespace

// The knob is a view of its own so that its slide is a view animation like any other.
class Switch::Knob : public View {
 public:
  QMX_VIEW(Knob, View)

  Color colour = Color::whiteColor();

  void drawRect(Context& context, const Rect& rect) const override {
    (void)rect;
    const Rect b = bounds();
    // A faint rim stands in for the platform's drop shadow and keeps the knob visible on
    // a light track.
    context.fillRect(b, Color::black().withAlpha(0.18), b.width() / 2);
    // For the 27-point knob the rim has radius 13.5 and the face, 25.5 wide, has 12.75, so both
    // are full circles.
    context.fillRect(b.insetBy(0.75, 0.75), colour, b.width() / 2 - 0.75);
  }

 protected:
  Knob() = default;
  void init(const Rect& frame) override {
    View::init(frame);
    setUserInteractionEnabled(false);
  }
};

void Switch::init(const Rect& frame) {
  Control::init(frame);
  knob_ = View::create<Knob>(knobRectFor(false));
  addSubview(knob_);
}

void Switch::setFrame(const Rect& frame) { Control::setFrame(Rect(frame.origin, Size{kWidth, kHeight})); }

Size Switch::sizeThatFits(Size size) const {
  (void)size;
  return {kWidth, kHeight};
}

Rect Switch::knobRectFor(bool on) {
  // Off gives x = 2 and on gives 51 - 2 - 27 = 22; y is 2 for both.
  const double x = on ? kWidth - kKnobInset - kKnobSize : kKnobInset;
  return Rect(x, (kHeight - kKnobSize) / 2, kKnobSize, kKnobSize);
}

Rect Switch::knobFrame() const { return knob_->frame(); }

void Switch::placeKnob(const Rect& frame, bool animated) {
  if (animated) {
    const std::shared_ptr<Knob> knob = knob_;
    Animation::animate(kAnimationDuration, [&] { knob->setFrame(frame); });
  } else {
    knob_->setFrame(frame);
  }
}

void Switch::setOn(bool on, bool animated) {
  if (on != on_) setNeedsDisplay();
  on_ = on;
  // Runs even when the state is unchanged, so that a drag ending on its starting side slides the
  // knob back to rest.
  placeKnob(knobRectFor(on), animated);
}

void Switch::setOnTintColor(std::optional<Color> color) {
  if (color == onTintColor_) return;
  onTintColor_ = std::move(color);
  setNeedsDisplay();
}

void Switch::setTintColor(std::optional<Color> color) {
  if (color == tintColor_) return;
  tintColor_ = std::move(color);
  setNeedsDisplay();
}

void Switch::setThumbTintColor(std::optional<Color> color) {
  if (color == thumbTintColor_) return;
  thumbTintColor_ = std::move(color);
  knob_->colour = thumbTintColor_.value_or(Color::whiteColor());
  knob_->setNeedsDisplay();
}

void Switch::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Rect b = bounds();
  const double radius = b.height() / 2;
  if (on_) {
    context.fillRect(b, onTintColor_.value_or(defaultOnTint()), radius);
    return;
  }
  context.fillRect(b, tintColor_.value_or(defaultTint()), radius);
  // Covering all but the outer 1.5 points leaves the tint showing as a rim.
  context.fillRect(b.insetBy(1.5, 1.5), Color::whiteColor(), radius - 1.5);
}

void Switch::touchesBegan(const Touches& touches) {
  Control::touchesBegan(touches);
  if (!isTracking()) return;
  touchStartX_ = touches.front().locationIn(this).x;
  touchStartOn_ = on_;
  dragged_ = false;
}

void Switch::touchesMoved(const Touches& touches) {
  Control::touchesMoved(touches);
  if (!isTracking() || touches.empty()) return;
  const double dx = touches.front().locationIn(this).x - touchStartX_;
  // Once past the slop the touch stays a drag, even if the finger comes back to where it began.
  if (!dragged_ && std::abs(dx) <= kDragSlop) return;
  dragged_ = true;
  Rect knob = knobRectFor(touchStartOn_);
  // The offset is taken from the rest place at the start of the touch, not added up move by move:
  // from off, dx = 15 gives x = 17 and dx = 30 is held at 22.
  knob.origin.x = std::clamp(knob.origin.x + dx, knobRectFor(false).origin.x, knobRectFor(true).origin.x);
  knob_->setFrame(knob);
}

void Switch::touchesEnded(const Touches& touches) {
  const bool wasTracking = isTracking();
  const std::shared_ptr<View> keep = sharedView();
  Control::touchesEnded(touches);
  if (!wasTracking || touches.empty()) return;
  bool on = on_;
  if (dragged_) {
    on = knob_->frame().midX() > kWidth / 2;
  } else if (pointInside(touches.front().locationIn(this))) {
    on = !on_;
  } else {
    return;
  }
  const bool before = on_;
  setOn(on, true);
  // setOn is virtual and an override may keep the old state, so the state itself is compared, not
  // the value asked for.
  if (on_ != before) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::touchesCancelled(const Touches& touches) {
  const bool wasTracking = isTracking();
  Control::touchesCancelled(touches);
  if (wasTracking && dragged_) placeKnob(knobRectFor(on_), true);
  dragged_ = false;
}

}  // namespace platform
