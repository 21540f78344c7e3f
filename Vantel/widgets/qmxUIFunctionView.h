#pragma once
// qmxUIFunctionView: a bar of function buttons (two-state switches the host makes and
// wires), with thin separators between them, a fixed button at the right end and a small
// arrow centred on it. The bar decides the geometry, keeps at most one switch on when
// asked (setBtnState), finds a button by its function id (its tag) and restyles the
// switches and separators for the theme at every layout. It registers no actions: a tap
// is the tapped switch's own business.
//
// Layout and restyling never report: the switches are shown again silently. setBtnState
// reports the switch it checks, also one already checked (hosts call it to run that
// button's action again), and each other switch whose state it really changes.
//
// Separators are plain views tagged 1024 + i, kept by the bar itself (a function id may
// be any number); those not placed by the last layout are hidden. The arrow is a switch
// with the images "2.png" (checked) and "qmxFixArrow.png", without interaction; the host
// may check it or turn it a quarter turn, after which it keeps a 12 x 8 frame.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/ui/Button.h"

class qmxUIFunctionView : public QMXUIBaseView {
 public:
  QMX_VIEW(qmxUIFunctionView, QMXUIBaseView)

  static constexpr int64_t kSeparatorTagBase = 1024;
  static constexpr int64_t kHiddenTag = 1023;
  static constexpr double kArrowHeight = 12;
  static constexpr double kShortSeparatorHeight = 18;

  static std::shared_ptr<qmxUIFunctionView> init() { return View::create<qmxUIFunctionView>(); }

  // Lays the bar out; an empty or null frame is ignored.
  void setFrame(const platform::Rect& frame) override;
  // Takes the old buttons and the fixed button off the bar and keeps the new list; the
  // next non-empty frame places them.
  void setAyBtnData(const std::vector<std::shared_ptr<platform::Button>>& buttons);
  const std::vector<std::shared_ptr<platform::Button>>& ayBtnData() const { return ayBtnData_; }
  // Checks the given switch and unchecks every other switch of the list (nothing: all
  // unchecked). The chosen switch always reports, the others only when they change; a
  // call made from inside one of these reports has only real changes reported.
  void setBtnState(const std::shared_ptr<platform::Button>& button);
  // The first button whose tag is the id, or nothing; changes no state.
  std::shared_ptr<platform::Button> setBtnSelectWithFunctionID(int64_t functionId) const;

  int nBtnWidth() const { return nBtnWidth_; }
  void setNBtnWidth(int width) { nBtnWidth_ = width; }
  const std::shared_ptr<qmxUISwitch>& fixBtn() const { return fixBtn_; }
  void setFixBtn(std::shared_ptr<qmxUISwitch> button) { fixBtn_ = std::move(button); }
  int nFixBtnWidth() const { return nFixBtnWidth_; }
  void setNFixBtnWidth(int width) { nFixBtnWidth_ = width; }
  const std::shared_ptr<qmxUISwitch>& fixArrow() const { return fixArrow_; }
  void setFixArrow(std::shared_ptr<qmxUISwitch> arrow) { fixArrow_ = std::move(arrow); }
  int nArrowWidth() const { return nArrowWidth_; }
  void setNArrowWidth(int width) { nArrowWidth_ = width; }
  bool bNeedSepLine() const { return bNeedSepLine_; }
  void setBNeedSepLine(bool on) { bNeedSepLine_ = on; }

  // Separator i, when a layout made it.
  std::shared_ptr<platform::View> separator(size_t index) const;

 protected:
  qmxUIFunctionView() = default;
  void layoutSubviews() override;

 private:
  void placeSeparator(size_t index, const platform::Rect& frame);

  std::vector<std::shared_ptr<platform::Button>> ayBtnData_;
  int nBtnWidth_ = 60;
  std::shared_ptr<qmxUISwitch> fixBtn_;
  int nFixBtnWidth_ = 40;
  std::shared_ptr<qmxUISwitch> fixArrow_;
  int nArrowWidth_ = 8;
  bool bNeedSepLine_ = true;
  bool bReporting_ = false;  // inside setBtnState's reports
  std::vector<std::shared_ptr<platform::View>> separators_;  // separator i at i
};
