#pragma once
// QMXUIMessageBox: the modal message box. On a phone it covers the key window, dims what
// lies behind it and draws a rounded panel with a title, the message (a read-only text
// view) and up to two buttons: type 0 none (a touch anywhere closes it), 1 OK, 2 Cancel,
// 3 OK and Cancel. Boxes opened over another form a stack (g_ayMessageBox): only the
// newest is visible, and closing it brings back the one below. On a tablet the box shows
// the platform's alert instead, whose answer goes to the delegate's alert callback.
//
// The pressed button's index (OK 0, Cancel 1 in a two-button box, 0 in a Cancel-only one)
// goes to the completion callback, then to the delegate (not retained), then the box
// closes. An application restyles every box by adding the method
// "qmxMsgBoxSetProperties:" (by name) that answers a style dictionary.
//
// A box that cannot be shown (no key window, a status-bar orientation it does not know)
// is dismissed at once and never counted, so whoever waits for it stops waiting. A type
// outside 0..3 is taken as type 1.
//
// Main thread only, like the two globals.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vantel/foundation/QMXUIMessageBoxDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

class QMXUIMessageBox;

// The boxes shown on phones, oldest first; they are kept alive here while shown.
extern std::vector<std::shared_ptr<QMXUIMessageBox>> g_ayMessageBox;
// Boxes counted open.
extern int32_t QMXMessageBoxCount;

class QMXUIMessageBox : public platform::View,
                        public platform::TextViewDelegate,
                        public platform::GestureRecognizerDelegate,
                        public platform::AlertViewDelegate {
 public:
  QMX_VIEW(QMXUIMessageBox, platform::View)

  using Completion = std::function<void(int64_t buttonIndex)>;

  // View tags.
  static constexpr int64_t kDimmingViewTag = 629145;
  static constexpr int64_t kCloseButtonTag = 39030;
  static constexpr int64_t kSeparatorTag = 17185;
  static constexpr int64_t kMiddleLineTag = 17186;

  // The box with its type, delegate and callback; on phones it also gets the recogniser
  // that closes a type-0 box on a touch. View::create<QMXUIMessageBox>(frame) makes one
  // with the defaults alone.
  static std::shared_ptr<QMXUIMessageBox> initWithFrame(const platform::Rect& frame, int32_t type,
                                                        std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                        Completion block = {});

  const std::string& m_nsTitle() const { return m_nsTitle_; }
  void setM_nsTitle(std::string title) { m_nsTitle_ = std::move(title); }
  const std::string& m_nsContent() const { return m_nsContent_; }
  void setM_nsContent(std::string content) { m_nsContent_ = std::move(content); }
  double m_fRowHeight() const { return m_fRowHeight_; }
  void setM_fRowHeight(double height) { m_fRowHeight_ = height; }
  int64_t m_nType() const { return m_nType_; }
  // A type outside 0..3 is kept as 1.
  void setM_nType(int64_t type);
  const platform::Font& m_TitleFont() const { return m_TitleFont_; }
  void setM_TitleFont(const platform::Font& font) { m_TitleFont_ = font; }
  const platform::Font& m_ContentFont() const { return m_ContentFont_; }
  void setM_ContentFont(const platform::Font& font) { m_ContentFont_ = font; }
  const std::shared_ptr<platform::TextView>& m_pTextView() const { return m_pTextView_; }
  std::shared_ptr<QMXUIMessageBoxDelegate> m_pDelegate() const { return m_pDelegate_.lock(); }
  void setM_pDelegate(std::weak_ptr<QMXUIMessageBoxDelegate> delegate) { m_pDelegate_ = std::move(delegate); }
  const std::string& m_nsOK() const { return m_nsOK_; }
  const std::string& m_nsCancel() const { return m_nsCancel_; }
  // A timer an owner may attach; invalidated when the box goes away.
  const std::shared_ptr<platform::Timer>& m_tTimer() const { return m_tTimer_; }
  void setM_tTimer(std::shared_ptr<platform::Timer> timer) { m_tTimer_ = std::move(timer); }
  // The tablet's alert while the platform shows it.
  std::shared_ptr<platform::AlertView> MacAlertView() const { return MacAlertView_.lock(); }
  bool bHasClose() const { return bHasClose_; }
  void setBHasClose(bool hasClose) { bHasClose_ = hasClose; }
  bool bDismiss() const { return bDismiss_; }
  const Completion& blockcomple() const { return blockcomple_; }
  void setBlockcomple(Completion block) { blockcomple_ = std::move(block); }
  const std::shared_ptr<platform::PanGestureRecognizer>& panRecognizer() const { return panRecognizer_; }
  const std::string& nsBtnOKTitleColor() const { return nsBtnOKTitleColor_; }
  void setNsBtnOKTitleColor(std::string color) { nsBtnOKTitleColor_ = std::move(color); }
  const std::string& nsBtnCancelTitleColor() const { return nsBtnCancelTitleColor_; }
  void setNsBtnCancelTitleColor(std::string color) { nsBtnCancelTitleColor_ = std::move(color); }
  const std::string& nsBackColor() const { return nsBackColor_; }
  void setNsBackColor(std::string color) { nsBackColor_ = std::move(color); }
  const std::string& nsTitleBackColor() const { return nsTitleBackColor_; }
  void setNsTitleBackColor(std::string color) { nsTitleBackColor_ = std::move(color); }
  const std::string& nsBtnOKImg() const { return nsBtnOKImg_; }
  void setNsBtnOKImg(std::string name) { nsBtnOKImg_ = std::move(name); }
  const std::string& nsBtnCancelImg() const { return nsBtnCancelImg_; }
  void setNsBtnCancelImg(std::string name) { nsBtnCancelImg_ = std::move(name); }
  const std::shared_ptr<platform::View>& pBackView() const { return pBackView_; }
  // The buttons, once made.
  const std::shared_ptr<platform::Button>& buttonOK() const { return buttonOK_; }
  const std::shared_ptr<platform::Button>& buttonCancel() const { return buttonCancel_; }
  const std::shared_ptr<platform::Button>& buttonClose() const { return buttonClose_; }
  // Height of the panel band, computed when shown.
  double m_fBoxHeight() const { return m_fBoxHeight_; }

  // Copies of both titles ("%@" of each); no defaults are supplied here.
  void setButtonText(const std::string& ok, const std::string& cancel);
  void showForView(const std::shared_ptr<platform::View>& view) { showForView(view, false); }
  // Shows the box on the key window; the view is not used.
  void showForView(const std::shared_ptr<platform::View>& view, bool animated);
  void hide();
  // The pop-in (YES) or shrink-out (NO) animation on `view`, which then is shown or hidden.
  void showWithAnimated(const std::shared_ptr<platform::View>& view, bool show);
  // The action of the three buttons.
  void OnButtonClick(const std::shared_ptr<platform::Object>& sender);
  // The attributes over the first occurrence of `text` in the message; after showing.
  void setTextArrtibutes(const platform::TextAttributes& attributes, const std::string& text);
  // Lays out the buttons for the current text view and type.
  void CreateButton();

  // The key-frame animation's stop report: nothing to do, the box is shown or hidden
  // when the animation is added.
  void animationDidStop(bool finished) { (void)finished; }
  // The stop report of an animation that ends the box: the dimming view this box made
  // goes when at most one box is counted open, the box leaves its superview and is
  // dismissed. The count and the stack are left as they are.
  void animationDidStop(std::string_view animationID, bool finished, void* context);
  // The box turns with the status bar when it is shown, not when the device turns.
  void deviceOrientationChanged(const platform::Notification& notification) { (void)notification; }

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

  // An alert whose delegate is the box answers as a button of the box would.
  void alertViewClickedButtonAtIndex(platform::AlertView& alertView, int64_t buttonIndex) override;
  // Closes a type-0 box; never lets the touch through.
  bool gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer,
                                            const platform::Touch& touch) override;

  ~QMXUIMessageBox() override;

 protected:
  QMXUIMessageBox() = default;
  void init(const platform::Rect& frame) override;

 private:
  // The style dictionary of the hook, asked anew at each use; empty without the hook.
  platform::Dictionary styleDictionary();
  // A style text that is present and not empty.
  static std::optional<std::string> styleText(const platform::Dictionary& style, std::string_view key);
  void applyStyle(const platform::Dictionary& style);
  void showOnTablet();
  void showOnPhone(bool animated);
  void answer(int64_t index);

  std::string m_nsTitle_;
  std::string m_nsContent_;
  double m_fRowHeight_ = 30;
  int64_t m_nType_ = 3;
  platform::Font m_TitleFont_;
  platform::Font m_ContentFont_;
  double m_fBoxHeight_ = 0;
  std::shared_ptr<platform::TextView> m_pTextView_;
  std::shared_ptr<platform::Button> buttonOK_;
  std::shared_ptr<platform::Button> buttonCancel_;
  std::shared_ptr<platform::Button> buttonClose_;
  std::weak_ptr<QMXUIMessageBoxDelegate> m_pDelegate_;
  std::string m_nsOK_ = "确定";
  std::string m_nsCancel_ = "取消";
  std::shared_ptr<platform::Timer> m_tTimer_;
  std::weak_ptr<platform::AlertView> MacAlertView_;
  bool bHasClose_ = false;
  bool bDismiss_ = false;
  Completion blockcomple_;
  std::shared_ptr<platform::PanGestureRecognizer> panRecognizer_;
  uint32_t _nTitleAligment = 0;
  uint32_t _nSeperLineForBottom = 0;
  std::string nsBtnOKTitleColor_;
  std::string nsBtnCancelTitleColor_;
  std::string nsBackColor_;
  std::shared_ptr<platform::View> pBackView_;
  double _fBorderCornerRadius = 0;
  bool _bShowCancelLeft = false;
  std::string nsTitleBackColor_;
  std::string nsBtnOKImg_;
  std::string nsBtnCancelImg_;
  bool counted_ = false;  // this box raised QMXMessageBoxCount and has not lowered it yet
};
