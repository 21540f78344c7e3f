#pragma once
// qmxUICheckButton: the check box of the forms: a box (an image button) beside a caption,
// inside a button that covers the whole control. A tap anywhere toggles the state; the
// caption shows one text while checked and another while unchecked. The value for form
// access is "1" when checked, "0" otherwise; every state change goes to the delegate
// (not retained) and to the value-changed targets. The checked state is the selected flag
// of the control and of the box.
//
// Property keys, applied in this order by setProperty (a key with an empty value counts
// as absent, except "notitle", "yestitle" and "messageinfo"):
//   "tag", "rect" (absent ",,,"), "type" ("right": box right of the caption; "left" or
//   empty: left; another word: no change), "image" (non-empty: the box has no images;
//   else "qmxcheckbox.png", "qmxcheckbox-pressed.png", "qmxcheckbox-checked.png"),
//   "notitle" (absent: "title"), "yestitle" (absent: the unchecked caption), "text"
//   (non-zero starts checked), "textalignment", "font", "enabled", "checkdata",
//   "textcolor", "messageinfo".
// setProperty first resets the side, both captions, messageinfo, the check flag, the tag
// code and the state. Rect defaults: x 10, y 7 (2 on a tablet), width screen - 30,
// height 30; "%" of (screen - 30) and 44 (35 on a tablet).
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vantel/forms/qmxHidesKeyboardOnFocus.h"
#include "Vantel/forms/qmxUIBaseViewCheckDelegate.h"
#include "Vantel/forms/qmxUIBaseViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class qmxUICheckButton : public qmxHidesKeyboardOnFocus<platform::Button>, public qmxUIBaseViewDelegate {
 public:
  QMX_VIEW(qmxUICheckButton, platform::Button)

  static std::shared_ptr<qmxUICheckButton> initWithProperty(std::string_view property);
  ~qmxUICheckButton() override;

  void setProperty(std::string_view property);
  // Lays out box and caption.
  void setFrame(const platform::Rect& frame) override;

  // Shows the state's caption, sends value-changed and tells the delegate, also when the
  // state is set through a plain control reference.
  void setSelected(bool selected) override;
  bool checked() const { return isSelected(); }
  // The tap: the opposite state.
  void checkboxButton(platform::Control& sender);
  // The flag of box and control only: no caption change, no event, no delegate call.
  void setCheckButtonState(bool selected);
  void setCheckButtonImage(std::shared_ptr<const platform::Image> image, platform::ControlState state);

  // YES unless the box must be checked ("checkdata"), is visible and is unchecked.
  bool onCheckdata() const { return !qmxcheckdate_ || isHidden() || isSelected(); }
  // Both post "QMX_HideKeyBoard"; taking the focus always answers YES.

  std::optional<std::string> getqmxUIBaseViewValue() const override { return std::string(isSelected() ? "1" : "0"); }
  // Checked exactly for "1"; the delegate is told.
  void setqmxUIBaseViewValue(const std::optional<std::string>& value) override { setSelected(value && *value == "1"); }
  const std::optional<std::string>& qmxtagcode() const override { return tagcode_; }
  void setQmxtagcode(std::optional<std::string> tagcode) override { tagcode_ = std::move(tagcode); }

  // A caption set here shows from the next state change on.
  const std::optional<std::string>& yestitle() const { return yestitle_; }
  void setYestitle(std::optional<std::string> title) { yestitle_ = std::move(title); }
  const std::optional<std::string>& notitle() const { return notitle_; }
  void setNotitle(std::optional<std::string> title) { notitle_ = std::move(title); }
  // Kept for the owner; the control does not show it.
  const std::string& messageinfo() const { return messageinfo_; }
  void setMessageinfo(std::string info) { messageinfo_ = std::move(info); }
  bool qmxcheckdate() const { return qmxcheckdate_; }
  void setQmxcheckdate(bool on) { qmxcheckdate_ = on; }
  std::shared_ptr<qmxUIBaseViewCheckDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxUIBaseViewCheckDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  bool checkleft() const { return checkleft_; }
  const std::shared_ptr<platform::Button>& checkbtn() const { return checkbtn_; }
  const std::shared_ptr<platform::Label>& infolab() const { return infolab_; }

 protected:
  qmxUICheckButton() = default;

 private:
  void layoutBox();

  std::shared_ptr<platform::Button> checkbtn_;
  std::shared_ptr<platform::Label> infolab_;
  bool checkleft_ = true;
  bool qmxcheckdate_ = false;
  std::optional<std::string> yestitle_ = std::string();
  std::optional<std::string> notitle_ = std::string();
  std::string messageinfo_;
  std::weak_ptr<qmxUIBaseViewCheckDelegate> qmxdelegate_;
  std::optional<std::string> tagcode_;
};
