#pragma once
// ProgressView: a thin bar that shows a fraction from 0 to 1: the track in its track
// colour, the filled part from the left in its progress colour.

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform {

class ProgressView : public View {
 public:
  QMX_VIEW(ProgressView, View)

  float progress() const { return progress_; }
  // Clamped to 0...1. An animated change is recorded as such (animations set their final
  // values at once).
  virtual void setProgress(float progress, bool animated);
  void setProgress(float progress) { setProgress(progress, false); }
  bool lastProgressAnimated() const { return lastAnimated_; }

  const std::optional<Color>& progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> color);
  const std::optional<Color>& trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> color);

  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  ProgressView() = default;

 private:
  float progress_ = 0;
  bool lastAnimated_ = false;
  std::optional<Color> progressTint_;
  std::optional<Color> trackTint_;
};

}  // namespace platform
