#pragma once
// qmxUIButton: the push button of the forms. The control itself shows nothing: it carries
// the value button (title, colours, background) and, for the type "imagebutton", an
// image button left or right of the title. A tap on either reaches the delegate (not
// retained) with OnButtonClick; with "checkdata" the delegate's OnCheckData runs first
// and a NO swallows the click. The value for form access is the title.
//
// Property keys, applied in this order by setProperty (a key with an empty value counts
// as absent; setProperty first drops both sub-buttons and resets the image side, the
// font size, the check flag, the image name and the tag code; the delegate stays):
//   "tag", "rect" (absent ",,,"), "type" (imagebutton, roundedrect (default), custom,
//   detaildisclosure, infolight, infodark, contactadd; another word: roundedrect),
//   "valueimage" (image button only), "title", "cornerradius", "backgroundcolor",
//   "textalignment", "font", "enabled", "checkdata", "textcolor", "backimage" (else
//   "radius" and "backcolor"), "image", "imagealignment" (left default, right; another
//   word: right), "height" (absent 30), "showstouchwhenhighlighted".
// Rect defaults: x 10, y 7 (2 on a tablet), width screen - 30, height "height"; "%" of
// the form cell's width and of 44 (35 on a tablet).
//
// The title, title colour and background image setters override the platform button's,
// so the base services' button helpers given this control reach the value button. The
// background colour setter is the view's and is not virtual: use it through this class.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vantel/forms/qmxHidesKeyboardOnFocus.h"
#include "Vantel/forms/qmxUIBaseViewDelegate.h"
#include "Vantel/forms/qmxUIButtonDelegate.h"
#include "platform/ui/Button.h"

class qmxUIButton : public qmxHidesKeyboardOnFocus<platform::Button>, public qmxUIBaseViewDelegate {
 public:
  QMX_VIEW(qmxUIButton, platform::Button)

  static std::shared_ptr<qmxUIButton> initWithProperty(std::string_view property);
  // For a form cell: "%" widths are shares of the cell's width.
  static std::shared_ptr<qmxUIButton> initWithProperty(std::string_view property, double cellWidth);
  ~qmxUIButton() override;

  // Rebuilds the sub-buttons; settings of earlier sub-buttons do not survive.
  void setProperty(std::string_view property);
  // Lays the sub-buttons out for the new bounds.
  void setFrame(const platform::Rect& frame) override;

  // The value button's; nothing happens (or "") without one.
  void setTitle(std::string title, platform::ControlState state) override;
  std::string titleForState(platform::ControlState state) const override;
  void setTitleColor(const platform::Color& color, platform::ControlState state) override;
  // The value button's background when there is one, else the control's.
  void setBackgroundColor(std::optional<platform::Color> color);
  // Always the normal state, whatever state is given: the value button's background
  // without an image button, else the control's own.
  void setBackgroundImage(std::shared_ptr<const platform::Image> image, platform::ControlState state) override;
  void setImagebtnname(std::optional<std::string> name);
  const std::optional<std::string>& imagebtnname() const { return imagebtnname_; }

  std::optional<std::string> getqmxUIBaseViewValue() const override {
    return titleForState(platform::ControlState::Normal);
  }
  void setqmxUIBaseViewValue(const std::optional<std::string>& value) override {
    setTitle(value.value_or(""), platform::ControlState::Normal);
  }
  const std::optional<std::string>& qmxtagcode() const override { return tagcode_; }
  void setQmxtagcode(std::optional<std::string> tagcode) override { tagcode_ = std::move(tagcode); }

  std::shared_ptr<qmxUIButtonDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxUIButtonDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  bool qmxcheckdate() const { return qmxcheckdate_; }
  void setQmxcheckdate(bool on) { qmxcheckdate_ = on; }
  const std::shared_ptr<platform::Button>& valuebtn() const { return valuebtn_; }
  void setValuebtn(std::shared_ptr<platform::Button> button) { valuebtn_ = std::move(button); }
  const std::shared_ptr<platform::Button>& imagebtn() const { return imagebtn_; }
  // 0 no image button, 1 image left of the title, 2 right of it.
  int image() const { return image_; }
  double fontsize() const { return fontsize_; }
  double fCellWidth() const { return fCellWidth_; }
  double nHeight() const { return nHeight_; }

  // A push button never fails the form's data check.
  bool onCheckdata() const { return true; }
  // Both post "QMX_HideKeyBoard"; taking the focus always answers YES.

  // The sub-buttons' actions.
  void OnClickBtnDown(platform::Control& sender);
  void OnClickBtnUp(platform::Control& sender);
  void OnClickBtn(platform::Control& sender);

 protected:
  qmxUIButton() = default;

 private:
  void layoutButtons();

  std::shared_ptr<platform::Button> valuebtn_;
  std::shared_ptr<platform::Button> imagebtn_;
  std::optional<std::string> imagebtnname_;
  int image_ = 0;
  double fontsize_ = 0;
  bool qmxcheckdate_ = false;
  std::weak_ptr<qmxUIButtonDelegate> qmxdelegate_;
  std::optional<std::string> tagcode_;
  double fCellWidth_ = 0;
  double nHeight_ = 0;
};
