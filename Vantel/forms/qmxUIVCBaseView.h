#pragma once
// qmxUIVCBaseView: the scrolling form of a screen. The host gives it a frame, a delegate
// (not retained) and the name of a form list file in the "plist" folder of the resource
// bundle; the container builds one form view (qmxUIBaseControlsView) per table of the
// list, side by side or stacked, keeps a focused text input above the keyboard, places the
// table of an opening drop list where it can be seen, closes the keyboard when its
// background is touched, and hands the control events of its forms on to the delegate.
// The screen reads and writes control values by their numeric tag codes.
//
// Form list file: an array of table descriptions (qmxUIBaseControlsView). The container
// reads one key of each, "tableproperty", a property string whose keys (an empty value
// counts as absent) are applied in this order:
//   "rect"         the table's rect string within the running area (absent ",,,")
//   "cellheight"   row height; "N%" is N percent of the table's height
//   "radius"  "layout" (1 stacked, else side by side; stays for the following tables)
//   "autocalcul"  "gridcolor"  "gridline"  "bordercolor"  "borderwidth"
//   "backgroundcolor"  ".png" image, "clearcolor", or RGB (with "coloralpha" its alpha)
//   "row"          a different number starts a new row of tables at the left edge
// A table whose background is not clear takes the theme's table background and border.
//
// Keyboard: the container moves up when a text field or text view inside its own tree
// takes the keyboard and would end up under it, and moves back when a control of its own
// tree gives the keyboard up. Any control taking the keyboard, anywhere, closes the open
// drop lists of the container's forms.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <set>
#include <vector>

#include "Vantel/forms/qmxUIBaseViewCheckDelegate.h"
#include "Vantel/forms/qmxUIBaseViewTextDelegate.h"
#include "Vantel/forms/qmxUIButtonDelegate.h"
#include "Vantel/forms/qmxUIDroplistView.h"
#include "Vantel/forms/qmxUIDroplistViewDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"

namespace platform {
class DatePicker;
}

class qmxUIBaseControlsCell;
class qmxUIBaseControlsView;

class qmxUIVCBaseView : public platform::ScrollView,
                        public qmxUIDroplistViewDelegate,
                        public qmxUIBaseViewTextDelegate,
                        public qmxUIBaseViewCheckDelegate,
                        public qmxUIButtonDelegate,
                        public platform::ActionSheetDelegate {
 public:
  QMX_VIEW(qmxUIVCBaseView, platform::ScrollView)

  using FormViews = std::vector<std::shared_ptr<qmxUIBaseControlsView>>;
  using Values = qmxUIDroplistView::Values;

  // The keyboard height the lift keeps clear, and the bar above it.
  static constexpr double kKeyboardHeightPhone = 216;
  static constexpr double kKeyboardHeightPad = 350;
  static constexpr double kKeyboardBar = 44;
  static constexpr double kLiftDuration = 0.3;

  // View::create<qmxUIVCBaseView>(frame) builds as soon as a list name is set.
  static std::shared_ptr<qmxUIVCBaseView> initWithFrame(const platform::Rect& frame);
  ~qmxUIVCBaseView() override;

  // The frame, then the build pass (existing form views are found again, not moved).
  void setFrame(const platform::Rect& frame) override;

  const std::optional<std::string>& tableConfig() const { return tableConfig_; }
  // Nil or empty is ignored; a different name drops the old form views first.
  void setTableConfig(const std::optional<std::string>& name);
  void onCreatetablelist();
  void freetablelist();
  platform::Size getTableShowSize() const { return tableShowSize_; }

  // Not retained: a view, a view controller or any object answering the callbacks.
  std::shared_ptr<platform::Object> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<platform::Object> delegate) { qmxDelegate_ = std::move(delegate); }
  int64_t nXMargin() const { return nXMargin_; }
  void setNXMargin(int64_t margin) { nXMargin_ = margin; }
  int64_t nYMargin() const { return nYMargin_; }
  void setNYMargin(int64_t margin) { nYMargin_ = margin; }
  // The total upward shift now in force.
  double keyboardHeight() const { return keyboardHeight_; }

  // ---- date and hour lists ----
  // The pickers of date and hour lists live in a file of their own and use these.
  // The phone picker last shown; not retained (the view it is added to keeps it).
  std::shared_ptr<platform::DatePicker> qmxDatePicker() const { return qmxDatePicker_.lock(); }
  void setQmxDatePicker(std::weak_ptr<platform::DatePicker> picker) { qmxDatePicker_ = std::move(picker); }
  // Date range switches of the pickers, set by the host.
  bool isAMonthAgo() const { return isAMonthAgo_; }
  void setIsAMonthAgo(bool on) { isAMonthAgo_ = on; }
  bool isTodayEnd() const { return isTodayEnd_; }
  void setIsTodayEnd(bool on) { isTodayEnd_ = on; }
  bool isTomorrowBegin() const { return isTomorrowBegin_; }
  void setIsTomorrowBegin(bool on) { isTomorrowBegin_ = on; }
  // A date or hour list asks for its wheel: on a phone along the bottom of the screen, in
  // the delegate's view (replacing the wheel shown before); on a tablet in a sheet beside
  // the list. Defined with the wheels, in qmxUIVCBaseViewPickers.cpp.
  void qmxDroplistViewWithDataview(qmxUIDroplistView& droplistView) override;
  void qmxDroplistViewWithDataview_Ipad(qmxUIDroplistView& droplistView);
  // The list closed: the phone wheel slides away and hides.
  void qmxDroplistViewWithDataviewHide(qmxUIDroplistView& droplistView) override;
  // A Shanghai "yyyyMMdd" text as a moment; nothing when it does not parse.
  static std::optional<platform::Date> NSStringToDate(std::string_view text);
  // The range the switches allow, from the current moment.
  void setMinAndMaxDatefor(platform::DatePicker& picker) const;
  // A wheel turned: its moment becomes its list's text (nothing when the list is gone).
  void shouldDatePickerChanged(platform::DatePicker* picker);

  // ---- the forms ----
  // The form views of the current list, in list order.
  const FormViews& tablelist() const { return tablelist_; }
  // The form views built for that list name; nothing for an unknown or empty name.
  const FormViews* getBaseControlsWithtableConfig(const std::string& name) const;
  // The control registered under the decimal text of `tag` in the first form that has one.
  std::shared_ptr<platform::View> getViewWithTag(int tag) const;
  // The first row named `name`, in list and row order.
  std::shared_ptr<qmxUIBaseControlsCell> getCellWithFlag(const std::string& name) const;
  // NO without form views, else the first form's NO (which shows the failing control's
  // placeholder); YES when all pass.
  bool CheckInput();
  void OnRefreshTableView();
  // Every row description named `image` gets "Show" "1" or "0"; seen at the next refresh.
  void SetImageHidenFlag(const std::string& image, bool show);
  void clearControlData() {}

  // ---- values by tag: a control of another class changes nothing / gives the default ----
  void setLabelText(const std::string& text, int tag);
  std::optional<std::string> GetLabelText(int tag) const;
  void setEditorBecomeFirstResponder(int tag);
  void setEditorResignFirstResponder(int tag);
  // A negative number of places is ignored.
  void setEditorDotValue(int64_t places, int tag);
  void setEditorEnable(bool enabled, int tag);
  // Sets the text when it differs (posting the platform's text-did-change with the field
  // when `notify`), then a non-nil placeholder.
  void setEditorText(const std::optional<std::string>& text, const std::optional<std::string>& placeholder, int tag,
                     bool notify);
  void setEditorText(const std::optional<std::string>& text, const std::optional<std::string>& placeholder, int tag);
  std::optional<std::string> GetEidtorText(int tag) const;
  void setCheckBoxValue(bool checked, int tag);
  bool getCheckBoxValue(int tag) const;
  void setComBoxTextField(int tag);
  // `values` are the codes, `content` the texts shown; both nil empties the list.
  void setComBoxData(std::shared_ptr<Values> values, std::shared_ptr<Values> content, int64_t index, int tag);
  // With `drop` and at least one text, the list opens.
  void setComBoxData(std::shared_ptr<Values> values, std::shared_ptr<Values> content, int64_t index, int tag,
                     bool drop);
  void setComBoxText(const std::optional<std::string>& text, int tag);
  int64_t getComBoxSelctedIndex(int tag) const;
  std::string getComBoxText(int tag) const;
  void setComBoxPlaceholder(const std::string& placeholder, int tag);
  // Bits are only ever added.
  void setComBoxShowType(int64_t bits, int tag);
  std::shared_ptr<platform::View> getComBoxViewWith(int tag) const { return getViewWithTag(tag); }
  void setButtonTitle(const std::string& title, const platform::Color& color, platform::ControlState state, int tag);
  std::optional<std::string> getButtonTitle(int tag, platform::ControlState state) const;
  void setButtonBGImage(std::shared_ptr<const platform::Image> image, int tag);

  // ---- keyboard and touches ----
  void keyboardWasShown(const platform::Notification& notification);
  void keyboardWasHidden(const platform::Notification& notification);
  // Closes the keyboard of the whole container.
  void keyboardDidHide() override;
  // Closes the keyboard; the touch goes no further.
  void touchesBegan(const platform::Touches& touches) override;
  // Every view of the tree gives up the first-responder role; always NO.
  static bool OnCloseKeybord(platform::View* view);
  // Performs "OnTap:" by name on the delegate when it has it.
  void OnTap(const std::shared_ptr<platform::Object>& sender);

  // ---- what the forms relay ----
  void OnButtonClick(platform::View& sender) override;
  void qmxUIBaseView_checked(platform::View& control, bool checked) override;
  // The three text reports go on only for text fields.
  void qmxUIBaseView_textchange(platform::View& control, const std::string& text) override;
  void qmxUIBaseView_focuseChanged(platform::View& control, const std::string& text) override;
  void qmxUIBaseView_beginEditText(platform::View& control, const std::string& text) override;
  void qmxDroplistView_didSelectIndex(qmxUIDroplistView& droplistView, int64_t row) override;
  void qmxDroplistViewBeginShowData(qmxUIDroplistView& droplistView) override;
  void qmxDroplistViewGetData(qmxUIDroplistView& droplistView) override;
  bool qmxDroplistView_didDeleteIndex(qmxUIDroplistView& droplistView, int64_t row) override;
  // Where the list of a drop list opens, in the container's content coordinates: under
  // the control, a wider list centred on it and held inside the screen.
  platform::Point qmxDroplistView_point(qmxUIDroplistView& droplistView, platform::Point point) override;
  // Places the opening list (in the container, or in the delegate's view when it would
  // not fit), lifts the container when the list runs under the screen's bottom bar, then
  // tells the delegate; always YES.
  bool qmxDroplistView_showlistview(qmxUIDroplistView& droplistView,
                                    const std::shared_ptr<platform::Object>& listView) override;

 protected:
  qmxUIVCBaseView() = default;
  void init(const platform::Rect& frame) override;

 private:
  void initdata();
  void initsubframe() { onCreatetablelist(); }
  // The view of the container's tree that posted a notification, or nothing.
  std::shared_ptr<platform::View> viewInTree(const void* sender);
  template <class Interface>
  std::shared_ptr<Interface> delegateAs() const {
    return std::dynamic_pointer_cast<Interface>(qmxDelegate_.lock());
  }
  template <class Control>
  std::shared_ptr<Control> controlWithTag(int tag) const {
    return std::dynamic_pointer_cast<Control>(getViewWithTag(tag));
  }

  std::optional<std::string> tableConfig_;
  std::weak_ptr<platform::Object> qmxDelegate_;
  std::weak_ptr<platform::DatePicker> qmxDatePicker_;
  bool isAMonthAgo_ = false;
  bool isTodayEnd_ = false;
  bool isTomorrowBegin_ = false;
  int64_t nXMargin_ = 5;
  int64_t nYMargin_ = 5;
  FormViews tablelist_;
  // Every list name built so far; all of them name the one current list of form views.
  std::set<std::string, std::less<>> tableControls_;
  platform::Size tableShowSize_;
  double keyboardHeight_ = 0;
  bool observing_ = false;
};
