/*
 * Draws a ring of fading spokes and turns it with a repeating timer. timer_ is also the state: it
 * is set only while animating, so starting, stopping and hiding all test it. Each tick runs
 * step(), which moves lead_ and asks for a redraw, and drawRect() derives each spoke's fade from
 * its distance to lead_.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Timer.h"
#include "platform/ui/Context.h"

namespace platform {

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::withStyle(ActivityIndicatorViewStyle style) {
  const Size size = sizeForStyle(style);
  auto view = View::create<ActivityIndicatorView>(Rect(0, 0, size.width, size.height));
  view->style_ = style;
  return view;
}

Size ActivityIndicatorView::sizeForStyle(ActivityIndicatorViewStyle style) {
  return style == ActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::init(const Rect& frame) {
  View::init(frame);
  setUserInteractionEnabled(false);
  setHidden(hidesWhenStopped_);
}

// Ends the timer at once rather than at its next tick, when the callback would find the view gone.
ActivityIndicatorView::~ActivityIndicatorView() {
  if (timer_) timer_->invalidate();
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
  if (style_ == style) return;
  style_ = style;
  // Taken before the frame changes: a centre of (100, 100) going from 20 to 37 points gives an
  // origin of (81.5, 81.5).
  const Point c = center();
  const Size size = sizeForStyle(style);
  setFrame(Rect(c.x - size.width / 2, c.y - size.height / 2, size.width, size.height));
  setNeedsDisplay();
}

Color ActivityIndicatorView::color() const {
  return style_ == ActivityIndicatorViewStyle::Gray ? Color::gray() : Color::whiteColor();
}

void ActivityIndicatorView::startAnimating() {
  if (timer_) return;
  setHidden(false);
  // The timer must not keep a view alive that its superview has let go.
  std::weak_ptr<ActivityIndicatorView> weak = sharedAs<ActivityIndicatorView>();
  timer_ = Timer::scheduled(kStepSeconds, true, [weak](Timer& timer) {
    if (auto view = weak.lock()) {
      view->step();
    } else {
      timer.invalidate();
    }
  });
  setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
  if (hidesWhenStopped_) setHidden(true);
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While animating the choice is only stored; stopAnimating() applies it.
  if (!timer_) setHidden(hides);
}

void ActivityIndicatorView::step() {
  lead_ = (lead_ + 1) % kSpokes;
  setNeedsDisplay();
}

Size ActivityIndicatorView::sizeThatFits(Size size) const {
  (void)size;
  return sizeForStyle(style_);
}

void ActivityIndicatorView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Rect b = bounds();
  const double side = std::min(b.width(), b.height());
  if (side <= 0) return;
  // Proportions of the platform's spinner: spokes from 45% to 100% of the radius.
  const double radius = side / 2;
  const double width = std::max(1.0, side * 0.09);
  const double inner = radius * 0.45;
  const Color base = color();
  for (int i = 0; i < kSpokes; ++i) {
    // The spokes trailing the lead fade the further behind it they are.
    const int behind = (lead_ - i + kSpokes) % kSpokes;
    // Falls from 1 at the lead to 0.25 at the spoke 11 steps behind. Adding kSpokes above keeps
    // the remainder from going negative: lead 0 and spoke 11 give 1.
    const double alpha = 1.0 - 0.75 * behind / (kSpokes - 1);
    const double angle = 2 * std::numbers::pi * i / kSpokes;
    // Saved and restored for each spoke, or the rotations would add up. Moving to the centre first
    // makes the spoke turn about it.
    context.save();
    context.translate(b.midX(), b.midY());
    context.concat(AffineTransform::rotation(angle));
    context.fillRect(Rect(-width / 2, -radius, width, radius - inner), base.withAlpha(base.alpha() * alpha), width / 2);
    context.restore();
  }
}

}  // namespace platform
