#pragma once
// qmxUIProgressView: the one "please wait" overlay. A clear view over the whole key window
// draws a dark rounded box in its middle with a large white spinner and up to two lines
// of white text. While visible it takes every touch on the window; a touch makes it
// invisible and tells the delegate the user cancelled (once).
//
// The host shows and hides it with the class methods, from any thread: each queues its
// work on the main queue and returns, so shows and hides take effect in the order they
// were queued. There is never more than one overlay (g_qmxUIProgressView); with no key
// window a show does nothing.
//
// Everything but the class methods is main-thread only.

#include <memory>
#include <optional>
#include <string>

#include "Vantel/widgets/qmxUIProgressViewDelegate.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class qmxUIProgressView : public platform::View {
 public:
  QMX_VIEW(qmxUIProgressView, platform::View)

  static constexpr const char* kDefaultMsg = "请稍候...";
  static constexpr double kCornerRadius = 10;
  static constexpr double kLabelFontSize = 12;
  // Between the spinner and the text.
  static constexpr double kGap = 5;

  // Queue a show: the overlay (made on the key window when there is none) takes the
  // message (nothing: the default text; empty: the spinner alone) and the delegate, which
  // the queued show keeps alive until it has run; the overlay itself does not keep it.
  static void showWithMsg(std::optional<std::string> msg);
  static void showWithMsg(std::optional<std::string> msg, std::shared_ptr<qmxUIProgressViewDelegate> delegate);
  // Queue a hide: the overlay leaves its window and is dropped.
  static void hidden();

  // Adapts rotation and bounds to the status-bar orientation.
  void setTransformForCurrentOrientation(bool animated);

  const std::shared_ptr<platform::Label>& pLabel() const { return pLabel_; }
  const std::shared_ptr<platform::ActivityIndicatorView>& pIndicator() const { return pIndicator_; }
  // The box as the last layout made it; (0, 0) before.
  platform::Size szSize() const { return szSize_; }
  void setSzSize(platform::Size size);
  const std::string& nsShowMsg() const { return nsShowMsg_; }
  void setNsShowMsg(std::string msg) { nsShowMsg_ = std::move(msg); }
  std::weak_ptr<qmxUIProgressViewDelegate> qmxdelegate() const { return qmxdelegate_; }
  void setQmxdelegate(std::weak_ptr<qmxUIProgressViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  const platform::AffineTransform& rotationTransform() const { return _rotationTransform; }
  // Where the box is drawn.
  platform::Rect boxRect() const;

  void touchesEnded(const platform::Touches& touches) override;
  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

 protected:
  qmxUIProgressView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::Label> pLabel_;
  std::shared_ptr<platform::ActivityIndicatorView> pIndicator_;
  int _nMargin = 20;
  platform::Size szSize_;
  std::string nsShowMsg_ = kDefaultMsg;
  platform::AffineTransform _rotationTransform;
  std::weak_ptr<qmxUIProgressViewDelegate> qmxdelegate_;
};

// The shown overlay, or nil. Main thread only.
extern std::shared_ptr<qmxUIProgressView> g_qmxUIProgressView;
