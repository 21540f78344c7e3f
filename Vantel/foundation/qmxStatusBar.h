#pragma once
// qmxStatusBar: the one-line banner the application shows above everything else: a band 20
// points high over the system status bar (position other than 1), or a band 35 points high
// at the bottom of the current screen with a close button above its right end (position 1).
// The text scrolls up a line every 5 seconds; the banner closes when the text has run out,
// when its time-out expires, when the user taps the text (reported to the delegate) or
// presses the close button.
//
// There is one banner: the shared instance, which lives for the process in a window of its
// own at the status bar's level. The application uses the class operations only.
//
// A new banner takes the place of the one before together with its pending steps: its
// time-out and its next scroll step are cancelled, and a close still fading out leaves
// the new banner on screen. So one time-out and one scroll step are pending at a time.
//
// Touches: the banner's window passes every touch outside the text and the close button
// to the application's key window, so the screen below stays usable.
//
// Main thread only; the timers and animations run on the main run loop.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vantel/foundation/qmxStatusBarDelegate.h"
#include "Vantel/foundation/qmxUITextViewStatusBar.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace platform {
class Timer;
}

class qmxStatusBar : public platform::View, public qmxStatusBarDelegate {
 public:
  QMX_VIEW(qmxStatusBar, platform::View)

  // Band heights and the close button's side, in points.
  static constexpr double kTopBarHeight = 20;
  static constexpr double kBottomBarHeight = 35;
  static constexpr double kCloseButtonSide = 35;
  // Seconds each line stays before the next one scrolls in; seconds of the fades.
  static constexpr double kLineSeconds = 5;
  static constexpr double kFadeSeconds = 0.4;

  // ---- class operations: the application's interface ----
  // The shared banner, made on first use with the main screen's bounds; never freed.
  static std::shared_ptr<qmxStatusBar> sharedView();
  // The text on a black band in the default text colour, at the top, with no time-out;
  // the delegate is left as it is.
  static void qmxShowMessageInStatus(std::string_view text);
  // Sets the delegate and the position, shows the text; a time-out above 0 closes the
  // banner that many seconds later.
  static void qmxShowMessageInStatusBar(std::string_view text, const platform::Color& bgColor,
                                        const platform::Color& txtColor, double fTimeOut,
                                        std::weak_ptr<qmxStatusBarDelegate> delegate, int32_t nPosition = 0);
  // The same for a push: the payload is kept in qmxUserInfo, the text shown is the "alert"
  // of its "aps" dictionary.
  static void qmxShowPushInfoInStatusBar(const platform::Dictionary& userInfo, const platform::Color& bgColor,
                                         const platform::Color& txtColor, double fTimeOut,
                                         std::weak_ptr<qmxStatusBarDelegate> delegate, int32_t nPosition);
  // Closes the shared banner.
  static void dismiss();

  // ---- instance operations ----
  // Shows the text on a band of the colour (nothing for an empty text).
  void showWithStatus(std::string_view text, const platform::Color& barColor, const platform::Color& textColor);
  // One scroll step: the next line, or the close when no full line is left.
  void onTick();
  // Clears the delegate and fades the text out; then the window, band and button go.
  void qmxDismiss();

  // The parts, each made on first use. pBtnClick gives nothing unless the position is 1.
  const std::shared_ptr<platform::Window>& overlayWindow();
  const std::shared_ptr<platform::View>& topBar();
  const std::shared_ptr<qmxUITextViewStatusBar>& stringLabel();
  std::shared_ptr<platform::Button> pBtnClick();

  // The status bar's rotation angle and the screen size the window covers.
  double rotation() const;
  platform::Size rotatedSize() const;
  // Turns the window with the status bar.
  void handleRoration(const platform::Notification& notification);

  // The text was tapped: the delegate hears of it with the shared banner, then it closes.
  void qmxStatusBarClicked(const std::shared_ptr<platform::Object>& sender) override;

  // A touch on the text's place is the text's; any other goes to the application.
  std::shared_ptr<platform::View> hitTest(platform::Point point) override;
  void touchesBegan(const platform::Touches& touches) override { (void)touches; }

  // 1: bottom band with close button; any other value: top band.
  int32_t nPosition() const { return nPosition_; }
  void setNPosition(int32_t position) { nPosition_ = position; }
  std::shared_ptr<qmxStatusBarDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxStatusBarDelegate> delegate) { qmxDelegate_ = std::move(delegate); }
  // The payload of the last push banner; kept across closes.
  const std::optional<platform::Dictionary>& qmxUserInfo() const { return qmxUserInfo_; }
  void setQmxUserInfo(std::optional<platform::Dictionary> userInfo) { qmxUserInfo_ = std::move(userInfo); }

 protected:
  qmxStatusBar() = default;
  void init(const platform::Rect& frame) override;

 private:
  // The band's frame for the current position and orientation.
  platform::Rect barFrame() const;
  platform::Rect closeButtonFrame() const;
  // Replaces the pending time-out (none for 0 or less).
  void scheduleTimeOut(double seconds);
  void cancelPendingSteps();
  // End of the fade of the close begun for the banner shown as `generation`.
  void finishDismiss(uint64_t generation);

  int32_t nPosition_ = 0;
  std::shared_ptr<platform::Window> overlayWindow_;
  std::shared_ptr<platform::View> topBar_;
  std::shared_ptr<qmxUITextViewStatusBar> stringLabel_;
  std::weak_ptr<qmxStatusBarDelegate> qmxDelegate_;
  std::weak_ptr<platform::Button> pBtnClick_;  // the window holds it
  std::optional<platform::Dictionary> qmxUserInfo_;
  std::shared_ptr<platform::Timer> tickTimer_;
  std::shared_ptr<platform::Timer> timeOutTimer_;
  uint64_t generation_ = 0;  // counts the banners shown
  bool observingRotation_ = false;
};
