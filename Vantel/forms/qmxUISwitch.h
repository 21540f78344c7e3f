#pragma once
// qmxUISwitch: a two-state button, checked or unchecked, each state with its own title,
// font, title colour and background image. In the switch type a tap toggles; in the
// radio type a tap checks (only the owner unchecks). Underline mode marks the checked
// state with a line under the title and uses the state images as pattern backgrounds.
// The value for form access is "1" or "0"; every state change, also to the same state,
// shows the state again, tells the delegate (not retained) and sends value-changed.
// The page bar and the function bar build it without a property string.
//
// Property keys, applied in this order by setProperty (a key with an empty value counts
// as absent, except "notitle" and "yestitle"): "tag", "rect" (absent ",,,"), "type"
// ("switch" or empty: switch type; another word: radio type), "notitle" (absent:
// "title"), "yestitle" (absent: the unchecked title), "text" (non-zero checks),
// "textalignment", "font", "enabled", "checkdata", "yesimage", "noimage".
// setProperty resets nothing but the title font: a reload keeps what the string does not
// name. Rect defaults: x 10, y 7 (2 on a tablet), width screen - 30, height 30; "%" of
// (screen - 30) and 44 (35 on a tablet).
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Vantel/forms/qmxHidesKeyboardOnFocus.h"
#include "Vantel/forms/qmxUIBaseViewCheckDelegate.h"
#include "Vantel/forms/qmxUIBaseViewDelegate.h"
#include "platform/ui/Button.h"

class qmxUISwitch : public qmxHidesKeyboardOnFocus<platform::Button>,
                    public qmxUIBaseViewDelegate,
                    public qmxTitleColorReceiver {
 public:
  QMX_VIEW(qmxUISwitch, platform::Button)

  static std::shared_ptr<qmxUISwitch> initWithProperty(std::string_view property);
  ~qmxUISwitch() override;

  void setProperty(std::string_view property);

  bool checked() const { return checked_; }
  // The only way the look follows the state: images and titles set elsewhere show from
  // the next call.
  void setChecked(bool checked);
  // Shows the current state again (images, titles, fonts, colours) and tells no one: for
  // a container that restyles its switches without a change of state.
  void showChecked();
  // The tap: toggles in the switch type, checks in the radio type.
  void checkboxButton(platform::Control& sender);
  // Remembers the target and method name in qmxtarget/qmxaction, then registers them as
  // the platform does. The switch's own tap action stays registered. Hides the platform
  // control's own overload for method names.
  void addTarget(const std::shared_ptr<platform::Object>& target, std::string selector, platform::ControlEvent events);
  // The title colour while checked, for the normal and highlighted states; the base
  // services' setQmxTitleColor given a switch comes here.
  void setQmxTitleColor(const platform::Color& color) override;

  // YES unless the switch must be checked ("checkdata"), is visible and is unchecked.
  bool onCheckdata() const { return !qmxcheckdate_ || isHidden() || checked_; }

  std::optional<std::string> getqmxUIBaseViewValue() const override { return std::string(checked_ ? "1" : "0"); }
  void setqmxUIBaseViewValue(const std::optional<std::string>& value) override { setChecked(value && *value == "1"); }
  const std::optional<std::string>& qmxtagcode() const override { return tagcode_; }
  void setQmxtagcode(std::optional<std::string> tagcode) override { tagcode_ = std::move(tagcode); }

  std::shared_ptr<qmxUIBaseViewCheckDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxUIBaseViewCheckDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  bool switched() const { return switched_; }
  void setSwitched(bool on) { switched_ = on; }
  // Nothing keeps the current title when the state changes.
  const std::optional<std::string>& yestitle() const { return yestitle_; }
  void setYestitle(std::optional<std::string> title) { yestitle_ = std::move(title); }
  const std::optional<std::string>& notitle() const { return notitle_; }
  void setNotitle(std::optional<std::string> title) { notitle_ = std::move(title); }
  const std::shared_ptr<const platform::Image>& yesImage() const { return yesImage_; }
  void setYesImage(std::shared_ptr<const platform::Image> image) { yesImage_ = std::move(image); }
  const std::shared_ptr<const platform::Image>& noImage() const { return noImage_; }
  void setNoImage(std::shared_ptr<const platform::Image> image) { noImage_ = std::move(image); }
  bool qmxcheckdate() const { return qmxcheckdate_; }
  void setQmxcheckdate(bool on) { qmxcheckdate_ = on; }
  double fontSize() const { return fontSize_; }
  void setFontSize(double size) { fontSize_ = size; }
  std::shared_ptr<platform::Object> qmxtarget() const { return qmxtarget_.lock(); }
  const std::string& qmxaction() const { return qmxaction_; }
  bool bUnderLine() const { return bUnderLine_; }
  void setBUnderLine(bool on) { bUnderLine_ = on; }
  // An image name (drawn as a pattern) or an RGB string; empty: the title colour.
  const std::string& nsUnderLineColor() const { return nsUnderLineColor_; }
  void setNsUnderLineColor(std::string color) { nsUnderLineColor_ = std::move(color); }
  const platform::Color& pNormalColor() const { return pNormalColor_; }
  void setPNormalColor(const platform::Color& color) { pNormalColor_ = color; }
  const platform::Color& pUnCheckedColor() const { return pUnCheckedColor_; }
  void setPUnCheckedColor(const platform::Color& color) { pUnCheckedColor_ = color; }

  // The main title of the system configuration under which checked titles are blue
  // instead of white; nothing (the default): always white. Read when a switch is made.
  static void setBlueTitleMainTitle(std::optional<std::string> mainTitle);

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

 protected:
  qmxUISwitch() = default;
  void init(const platform::Rect& frame) override;

 private:
  std::weak_ptr<qmxUIBaseViewCheckDelegate> qmxdelegate_;
  std::optional<std::string> tagcode_;
  bool switched_ = true;
  bool checked_ = false;
  std::optional<std::string> yestitle_ = std::string();
  std::optional<std::string> notitle_ = std::string();
  std::shared_ptr<const platform::Image> yesImage_;
  std::shared_ptr<const platform::Image> noImage_;
  bool qmxcheckdate_ = false;
  double fontSize_ = 14;
  std::weak_ptr<platform::Object> qmxtarget_;
  std::string qmxaction_ = "checkboxButton:";
  bool bUnderLine_ = false;
  std::string nsUnderLineColor_;
  platform::Color pNormalColor_ = platform::Color::whiteColor();
  platform::Color pUnCheckedColor_ = platform::Color::whiteColor();
};
