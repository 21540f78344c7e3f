/*
 * Shows the progress of a load as a filled rectangle and hides the bar once the load is complete.
 * When setProgress brings the progress to 1.0 it starts a one-shot timer, the timer calls fadeOut,
 * and fadeOut hides the bar and drops the timer. From then on the bar stays hidden until restart
 * is called, since setProgress does not show it again.
 */
#include "Vantel/foundation/qmxUIWebViewProgressBar.h"

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "platform/core/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Context.h"

qmxUIWebViewProgressBar::~qmxUIWebViewProgressBar() {
  if (animationTimer_) animationTimer_->invalidate();
}

void qmxUIWebViewProgressBar::init(const platform::Rect& frame) {
  ProgressView::init(frame);
  tintColor_ = colorWithQmxRGBStr(qmxAppStringValue("qmxapphttp", "qmxapp_http_progbarcolor", "0,0,255"));
  setProgressTintColor(tintColor_);
  setTrackTintColor(tintColor_);
}

void qmxUIWebViewProgressBar::setProgress(float progress, bool animated) {
  // After 0.6, an unanimated 0.5 is dropped; so is a second 1.0, which therefore starts no further
  // fade.
  if (!animated && progress <= this->progress()) return;
  ProgressView::setProgress(progress, animated);
  if (this->progress() >= 1.0f && !animationTimer_) {
    // Held weakly, so that a pending fade does not keep the bar alive.
    std::weak_ptr<qmxUIWebViewProgressBar> weak = std::static_pointer_cast<qmxUIWebViewProgressBar>(sharedView());
    animationTimer_ = platform::Timer::scheduled(kFadeDelaySeconds, false, [weak] {
      if (auto self = weak.lock()) self->fadeOut();
    });
  }
}

void qmxUIWebViewProgressBar::restart() {
  if (animationTimer_) {
    animationTimer_->invalidate();
    animationTimer_.reset();
  }
  setHidden(false);
  ProgressView::setProgress(0, true);
}

void qmxUIWebViewProgressBar::fadeOut() {
  platform::Transition fade;
  fade.type = platform::TransitionType::Fade;
  fade.duration = kFadeSeconds;
  platform::Animation::transition(sharedView(), fade);
  setHidden(true);
  if (animationTimer_) animationTimer_->invalidate();
  animationTimer_.reset();
}

void qmxUIWebViewProgressBar::drawRect(platform::Context& context, const platform::Rect& rect) const {
  View::drawRect(context, rect);
  const platform::Rect b = bounds();
  // At progress 0.25 a 200-point bar is filled over its left 50 points.
  if (progress() > 0) context.fillRect(platform::Rect(b.minX(), b.minY(), b.width() * progress(), b.height()), tintColor_);
}
