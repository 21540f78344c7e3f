#pragma once
// qmxUIWebViewProgressBar: the web view container's thin load bar. It never moves back on
// its own: a change that is not animated is applied only when it is greater than the
// progress shown. At 1.0 it fades out 0.3 s later (a 0.5 s fade, then hidden). Main thread.
//
// Its colour is the setting "qmxapp_http_progbarcolor" of "qmxapphttp" ("r,g,b", default
// "0,0,255"), used for the bar and its track alike.

#include <memory>

#include "platform/ui/ProgressView.h"

namespace platform {
class Timer;
}

class qmxUIWebViewProgressBar : public platform::ProgressView {
 public:
  QMX_VIEW(qmxUIWebViewProgressBar, platform::ProgressView)

  static constexpr double kFadeDelaySeconds = 0.3;
  static constexpr double kFadeSeconds = 0.5;

  ~qmxUIWebViewProgressBar() override;

  using ProgressView::setProgress;
  void setProgress(float progress, bool animated) override;
  // Shown again at 0 for a new load; a fade still pending for the last load is dropped.
  void restart();

  const platform::Color& tintColor() const { return tintColor_; }
  bool isFadePending() const { return animationTimer_ != nullptr; }

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

 protected:
  qmxUIWebViewProgressBar() = default;
  void init(const platform::Rect& frame) override;

 private:
  void fadeOut();

  platform::Color tintColor_;
  std::shared_ptr<platform::Timer> animationTimer_;
};
