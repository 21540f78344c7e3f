#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Context.h"

namespace platform {

namespace {
// The platform's defaults: a blue bar on a light grey track.
const Color kDefaultProgressTint = Color::rgba(0, 122.0 / 255, 1);
const Color kDefaultTrackTint = Color::rgba(183.0 / 255, 183.0 / 255, 183.0 / 255);
}  // namespace

void ProgressView::setProgress(float progress, bool animated) {
  const float clamped = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
  lastAnimated_ = animated;
  if (clamped == progress_) return;
  progress_ = clamped;
  setNeedsDisplay();
}

void ProgressView::setProgressTintColor(std::optional<Color> color) {
  if (color == progressTint_) return;
  progressTint_ = std::move(color);
  setNeedsDisplay();
}

void ProgressView::setTrackTintColor(std::optional<Color> color) {
  if (color == trackTint_) return;
  trackTint_ = std::move(color);
  setNeedsDisplay();
}

void ProgressView::drawRect(Context& context, const Rect& rect) const {
  View::drawRect(context, rect);
  const Rect b = bounds();
  context.fillRect(b, trackTint_.value_or(kDefaultTrackTint));
  if (progress_ > 0) {
    context.fillRect(Rect(b.minX(), b.minY(), b.width() * progress_, b.height()),
                     progressTint_.value_or(kDefaultProgressTint));
  }
}

}  // namespace platform
