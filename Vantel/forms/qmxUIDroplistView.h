#pragma once
// qmxUIDroplistView: the choice control of the forms: one row showing the current value
// with a drop button at its right end, and a table of values (at most 4 rows in sight)
// that opens below the row. In list mode the row is a button titled with the value; in
// edit mode it is a text field and the user may type a value too. Each value may carry
// a parallel code. Secure mode masks the values wherever the control shows them; date
// and hour modes open no table but ask the delegate to show its picker; rows may carry a
// delete button whose use is confirmed in a message box before the delegate is told (the
// value shown masked in secure mode). Every event goes to one delegate (not retained);
// the text-field relays reach it when it is a qmxUIBaseViewTextDelegate too.
//
// In secure edit mode a value set or chosen shows masked in the text field, as in the
// list; the first text the user types replaces the mask, so the mask is never taken for
// the value. What the user types goes into a secure-entry field. A typed text longer
// than the maximum length is cut at whole characters and stored as cut, so the form reads
// what shows.
//
// Property keys, applied in this order by setProperty (a key with an empty value counts
// as absent; only the mode bits are reset first):
//   "tag", "backgroundcolor" and "bordercolor" (first pass), "rect" (absent ",,,"),
//   "type" (words joined by "&", any case: listedit (reads "textlen", below 1: 6),
//   listsecure, listdate, listhour), "keyboardtype" (number, chinese, numberonly: exact
//   case), the fill colour, "bordercolor" and "backgroundcolor" (second pass; an image
//   name ending ".png", "clearcolor" or an RGB string), "borderwidth", "cornerradius",
//   "placechange", "placeholder", "text" (also the code), "textcolor", "textalignment",
//   "font", "enabled", "title", "checkdata", "password" (secure), "dropbtn",
//   "dropimage", "dropdelete", "listvalue" and "listdata" (texts joined by ","; without
//   "listdata" the codes are the values' own list), "transform".
// Rect defaults: x 10, y 7 (2 on a tablet), width screen - 30, height 30; "%" of
// (screen - 30) and 44 (35 on a tablet).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vantel/foundation/QMXUIMessageBoxDelegate.h"
#include "Vantel/forms/qmxUIBaseViewDelegate.h"
#include "Vantel/forms/qmxUIBaseViewTextDelegate.h"
#include "Vantel/forms/qmxUIDroplistViewDelegate.h"
#include "Vantel/forms/qmxUITextField.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class qmxUIDroplistView : public platform::View,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate,
                          public platform::AlertViewDelegate,
                          public qmxUIBaseViewDelegate,
                          public qmxUIBaseViewTextDelegate,
                          public QMXUIMessageBoxDelegate {
 public:
  QMX_VIEW(qmxUIDroplistView, platform::View)

  // Mode bits of droplistViewType; without kListEdit the control is in list mode.
  static constexpr int64_t kListEdit = 0x1;
  static constexpr int64_t kListSecure = 0x10;
  static constexpr int64_t kListDate = 0x100;
  static constexpr int64_t kListHour = 0x1000;
  // Rows in sight at most while the table is open.
  static constexpr int64_t kMaxShownRows = 4;

  using Values = std::vector<std::string>;

  // An edit-mode control (create<qmxUIDroplistView>(frame) gives the same).
  static std::shared_ptr<qmxUIDroplistView> initWithFrame(const platform::Rect& frame);
  // A list-mode control unless "type" holds listedit; the frame comes from the string.
  static std::shared_ptr<qmxUIDroplistView> initWithProperty(std::string_view property);
  ~qmxUIDroplistView() override;

  void setProperty(std::string_view property);
  // Lays the row out again.
  void setFrame(const platform::Rect& frame) override;

  std::optional<std::string> getqmxUIBaseViewValue() const override { return text_; }
  void setqmxUIBaseViewValue(const std::optional<std::string>& value) override { setText(value); }
  const std::optional<std::string>& qmxtagcode() const override { return tagcode_; }
  void setQmxtagcode(std::optional<std::string> tagcode) override { tagcode_ = std::move(tagcode); }

  const std::optional<std::string>& text() const { return text_; }
  // Shows the value (masked in secure mode) or, when empty, the placeholder.
  void setText(const std::optional<std::string>& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  int64_t selectindex() const { return selectindex_; }
  // A valid index also sets the value and its code; no callback.
  void setSelectindex(int64_t index);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // YES unless the value is required ("checkdata"), the control is visible and empty.
  bool onCheckdata() const;
  // The masked form of a value.
  std::string securetext(const std::optional<std::string>& value) const;
  // Edit mode: empties the text field (the value stays).
  void setTextFieldText();

  // The buttons' action: opens the table when closed, else closes it.
  void doShowList();
  // 0 closes; anything else opens afresh (closing first).
  void doShowList(int n);
  // Closes, posts "QMX_HideKeyBoard" and tells the delegate.
  void doHideList();
  // Closes silently.
  void doHideListEx();
  // A row's delete button: asks for confirmation of that row's deletion.
  void doDeleteData(platform::Control& sender);

  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Answers of the delete confirmation: 0 confirms. On a tablet the box shows the
  // platform's alert, whose delegate is the drop list itself; each box answers once.
  void QMXUIMessageBox_clickedButtonAtIndex(QMXUIMessageBox& messageBox, int64_t buttonIndex) override;
  void alertViewClickedButtonAtIndex(platform::AlertView& alertView, int64_t buttonIndex) override;

  // The inner text field's reports.
  void qmxUIBaseView_beginEditText(platform::View& control, const std::string& text) override;
  void qmxUIBaseView_focuseChanged(platform::View& control, const std::string& text) override;
  void qmxUIBaseView_textchange(platform::View& control, const std::string& typedText) override;

  // The table's questions and reports.
  int64_t tableView_numberOfRowsInSection(platform::TableView& tableView, int64_t section) override;
  std::optional<double> tableView_heightForRowAtIndexPath(platform::TableView& tableView,
                                                          const platform::IndexPath& indexPath) override;
  std::shared_ptr<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView& tableView,
                                                                          const platform::IndexPath& indexPath) override;
  void tableView_willDisplayCell_forRowAtIndexPath(platform::TableView& tableView, platform::TableViewCell& cell,
                                                   const platform::IndexPath& indexPath) override;
  void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

  std::shared_ptr<qmxUIDroplistViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxUIDroplistViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }

  const std::shared_ptr<platform::View>& pBackView() const { return pBackView_; }
  const std::shared_ptr<qmxUITextField>& textfield() const { return textfield_; }
  const std::shared_ptr<platform::Button>& textbtn() const { return textbtn_; }
  const std::shared_ptr<platform::Button>& dropbtn() const { return dropbtn_; }
  const std::shared_ptr<platform::TableView>& listView() const { return listView_; }
  // The values and their codes. The two may be one list (no "listdata"): the delegate
  // removing a deleted row from the values then removes its code too.
  const std::shared_ptr<Values>& ayValue() const { return ayValue_; }
  void setAyValue(std::shared_ptr<Values> values) { ayValue_ = std::move(values); }
  const std::shared_ptr<Values>& ayData() const { return ayData_; }
  void setAyData(std::shared_ptr<Values> data) { ayData_ = std::move(data); }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::optional<std::string>& nsData() const { return nsData_; }
  void setNsData(std::optional<std::string> data) { nsData_ = std::move(data); }
  const platform::Color& textColor() const { return textColor_; }
  void setTextColor(const platform::Color& color) { textColor_ = color; }
  double listviewwidth() const { return listviewwidth_; }
  void setListviewwidth(double width) { listviewwidth_ = width; }
  bool dropbtnMode() const { return dropbtnMode_; }
  void setDropbtnMode(bool on) { dropbtnMode_ = on; }
  bool droplistdel() const { return droplistdel_; }
  void setDroplistdel(bool on) { droplistdel_ = on; }
  bool qmxcheckdate() const { return qmxcheckdate_; }
  void setQmxcheckdate(bool on) { qmxcheckdate_ = on; }
  int64_t droplistViewType() const { return droplistViewType_; }
  void setDroplistViewType(int64_t bits) { droplistViewType_ = bits; }
  // Set by the delegate when it placed the open table in a view of its own.
  bool nShowSuper() const { return nShowSuper_; }
  void setNShowSuper(bool on) { nShowSuper_ = on; }
  bool bTransfom() const { return bTransfom_; }
  void setBTransfom(bool on) { bTransfom_ = on; }

  int32_t nTextMaxLen() const { return nTextMaxLen_; }
  int64_t nShowListRow() const { return nShowListRow_; }
  double fCellHeight() const { return fCellHeight_; }
  int64_t deleteindex() const { return deleteindex_; }
  platform::Size szDropImg() const { return szDropImg_; }
  bool bShowList() const { return bShowList_; }

 protected:
  qmxUIDroplistView() = default;
  void init(const platform::Rect& frame) override;

 private:
  bool editMode() const { return (droplistViewType_ & kListEdit) != 0; }
  bool secureMode() const { return (droplistViewType_ & kListSecure) != 0; }
  // Sub-views once, values every time.
  void initdata();
  void initsubframe();
  void onSetPlaceholder();
  void hideList(bool tell);
  // Sets the control's height; with `relayout` the row is laid out for it.
  void setHeight(double height, bool relayout);
  std::shared_ptr<qmxUIBaseViewTextDelegate> textDelegate() const;
  // Empties the edit field, dropping a mask it shows.
  void clearField();
  // The part of the field's text typed beside the mask, which then goes; the field keeps
  // only that part.
  std::string typedOverMask(const std::string& text);

  std::shared_ptr<platform::View> pBackView_;
  std::shared_ptr<qmxUITextField> textfield_;
  std::shared_ptr<platform::Button> textbtn_;
  std::shared_ptr<platform::Button> dropbtn_;
  std::shared_ptr<platform::TableView> listView_;
  std::shared_ptr<Values> ayValue_;
  std::shared_ptr<Values> ayData_;
  std::string title_;
  std::string placeholder_;
  std::optional<std::string> text_ = std::string();
  std::optional<std::string> nsData_ = std::string();
  platform::Color textColor_ = platform::Color::black();
  std::weak_ptr<qmxUIDroplistViewDelegate> qmxdelegate_;
  std::optional<std::string> tagcode_;
  int64_t selectindex_ = -1;
  double listviewwidth_ = 0;
  bool dropbtnMode_ = true;
  bool droplistdel_ = false;
  bool qmxcheckdate_ = false;
  int64_t droplistViewType_ = kListEdit;
  bool enabled_ = true;
  bool nShowSuper_ = false;
  bool bTransfom_ = false;

  int32_t nTextMaxLen_ = 0;
  int64_t nShowListRow_ = 0;
  double fCellHeight_ = 0;
  int64_t deleteindex_ = 0;
  platform::Size szDropImg_{20, 20};
  bool bShowList_ = false;
  // The masked value the secure edit field shows until the user types.
  std::optional<std::string> maskedShown_;
};
