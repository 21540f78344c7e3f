#pragma once
// QMXCMyComboxView: asks the user to choose one text of a list on a picker wheel. The
// view itself stays invisible (alpha 0) and only hosts the popup, which it builds as soon
// as it is made:
// - before system 8 the wheel lies in an action sheet with four blank buttons, "确定" (4)
//   and "取消" (5, the cancel button), shown on the next turn of the main loop inside the
//   combo view, or from m_rcShowRect in it when that is not empty;
// - from system 8 on it lies in a popup (QMXCMyComboxViewPopup) that the top screen of
//   g_navigationController presents with its "PopViewController:rect:" method when that
//   screen is of the host's class "QMXUIBaseViewController"; otherwise nothing shows.
// Every stop of the wheel on a row reports (identifier, row, text) to the delegate (not
// retained) at once; before system 8 "确定" reports the wheel's row again 0.1 s later, and
// "取消" reports nothing. No row (-1) is never reported.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/forms/QMXCMyComboxViewPopup.h"
#include "Vantel/forms/QMXMyComboxSelect.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/PickerView.h"

class QMXCMyComboxView : public platform::View,
                         public platform::ActionSheetDelegate,
                         public platform::PickerViewDelegate,
                         public platform::PickerViewDataSource,
                         public QMXMyComboxSelect {
 public:
  QMX_VIEW(QMXCMyComboxView, platform::View)

  // The host's screen class and method that present the popup from system 8 on.
  static constexpr std::string_view kHostControllerClass = "QMXUIBaseViewController";
  static constexpr std::string_view kPresentSelector = "PopViewController:rect:";
  // Sheet buttons before system 8.
  static constexpr int64_t kOKButton = 4;
  static constexpr int64_t kCancelButton = 5;
  // Delay of the sheet buttons' reports.
  static constexpr double kButtonDelay = 0.1;

  // Builds (and, where it can, shows) the popup; `showRect` is where it is shown from.
  static std::shared_ptr<QMXCMyComboxView> initWithFrame(const platform::Rect& frame, const platform::Rect& showRect);
  static std::shared_ptr<QMXCMyComboxView> initWithFrame(const platform::Rect& frame);
  ~QMXCMyComboxView() override;

  // Builds the popup for the system version; before 8, a second build does nothing.
  void CreateSheetAndPicker(const platform::Rect& unused);
  // Shows the sheet (before system 8).
  void ShowInView();
  // The identifier, the rows and the row the wheel stands on; a row outside the list
  // leaves the wheel on its first row while no row counts as chosen until it turns.
  void SetCombox(uint32_t nComboxID, std::vector<std::string> ayData, int32_t nDefault);
  // The sheet's title (before system 8 only).
  void setTitle(const std::string& title);
  void OnOK();
  void OnCancel() {}

  // Does nothing: the combo view answers its own reports.
  void OnComboxSel(uint32_t nComboxID, int64_t nSel, const std::string& nsText) override;

  void actionSheetClickedButtonAtIndex(platform::ActionSheet& actionSheet, int64_t buttonIndex) override;
  int64_t numberOfComponentsInPickerView(platform::PickerView& pickerView) override;
  int64_t pickerView_numberOfRowsInComponent(platform::PickerView& pickerView, int64_t component) override;
  std::optional<std::string> pickerView_titleForRow_forComponent(platform::PickerView& pickerView, int64_t row,
                                                                 int64_t component) override;
  void pickerView_didSelectRow_inComponent(platform::PickerView& pickerView, int64_t row, int64_t component) override;

  std::shared_ptr<QMXMyComboxSelect> delegate() const { return m_delegate.lock(); }
  void setDelegate(std::weak_ptr<QMXMyComboxSelect> delegate) { m_delegate = std::move(delegate); }
  const platform::Rect& rcShowRect() const { return m_rcShowRect; }
  void setRcShowRect(const platform::Rect& rect) { m_rcShowRect = rect; }

  uint32_t nComboxID() const { return m_nComboxID; }
  int64_t nSelectIndex() const { return m_nSelectIndex; }
  const std::optional<std::string>& nsSelectText() const { return m_nsSelectText; }
  const std::vector<std::string>& pickerData() const { return m_pickerData; }
  const std::shared_ptr<platform::PickerView>& pickerView() const { return m_PickerView; }
  const std::shared_ptr<platform::ActionSheet>& baseSheet() const { return m_baseSheet; }
  // The popup last built from system 8 on, while the host keeps it.
  std::shared_ptr<QMXCMyComboxViewPopup> popup() const { return m_popup.lock(); }

  // Draws nothing.
  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

 protected:
  explicit QMXCMyComboxView(const platform::Rect& showRect) : m_rcShowRect(showRect) {}
  void init(const platform::Rect& frame) override;

 private:
  std::shared_ptr<platform::PickerView> makeWheel(const platform::Rect& frame);
  void report();
  void reportLater(bool ok);

  uint32_t m_nComboxID = 0xFFFFFFFFu;
  int64_t m_nSelectIndex = -1;
  std::optional<std::string> m_nsSelectText;
  std::vector<std::string> m_pickerData;
  std::shared_ptr<platform::PickerView> m_PickerView;
  std::shared_ptr<platform::ActionSheet> m_baseSheet;
  std::weak_ptr<QMXCMyComboxViewPopup> m_popup;
  std::weak_ptr<QMXMyComboxSelect> m_delegate;
  platform::Rect m_rcShowRect;
};
