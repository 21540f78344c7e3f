#pragma once
// qmxUIBaseControlsView: one input form built from a table description, a vertical
// stack of rows (qmxUIBaseControlsCell) holding controls from left to right. Rows and
// controls get view tags from their positions, rows take the height of their tallest
// control and the view the sum of its visible rows. The form keeps a registry of its
// controls by tag code, checks their data, closes keyboards and drop lists, and passes
// every control callback on to its delegate (not retained) when the delegate has it.
//
// Table description:
//   "tablelist"     rows, top to bottom: "Image" (the row's name; rows without one are
//                   skipped; "qmxline..." is a separator 2 high, or its items' "height"),
//                   "Create" ("0": no row), "Show" ("0": hidden, no height),
//                   "itemarray" (items: "itemtype", "itemproperty")
//   "tableproperty" read by the form container, not here
// Item types (any case): qmxlabel, qmxtextview, qmxtextfield (alias qmxedit), qmxbutton,
// qmxcheckbox, qmxcombox (a drop list keeps its first configuration), qmxswitch; any
// other type makes nothing.
// Tags, with T the form view's tag: the row at index i of "tablelist" (skipped rows
// counted) is T + (i + 1) * 100, the item at index j of a row (row tag) + j + 1.
//
// The detail table shows server values as they came: they are set through each
// control's value interface, never written into a property string (where a "|" would
// cut them and a blank could be lost), and they are applied again after every rebuild.
//
// Main thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/forms/qmxUIBaseViewCheckDelegate.h"
#include "Vantel/forms/qmxUIBaseViewTagDelegate.h"
#include "Vantel/forms/qmxUIBaseViewTextDelegate.h"
#include "Vantel/forms/qmxUIButtonDelegate.h"
#include "Vantel/forms/qmxUIDroplistViewDelegate.h"
#include "platform/core/Value.h"
#include "platform/ui/View.h"

class qmxUIBaseControlsCell;

// Non-zero selects the black trading look of detail tables. Written by the host only.
extern std::atomic<int32_t> g_nJYBackBlackColor;

class qmxUIBaseControlsView : public platform::View,
                              public qmxUIBaseViewTagDelegate,
                              public qmxUIDroplistViewDelegate,
                              public qmxUIBaseViewTextDelegate,
                              public qmxUIBaseViewCheckDelegate,
                              public qmxUIButtonDelegate {
 public:
  QMX_VIEW(qmxUIBaseControlsView, platform::View)

  // View tag of a detail row's background behind its first control.
  static constexpr int64_t kDetailBackgroundTag = 34697;

  ~qmxUIBaseControlsView() override;

  // A new size builds the form again (without reconfiguring existing controls).
  void setFrame(const platform::Rect& frame) override;

  const std::optional<platform::Dictionary>& tableinfo() const { return tableinfo_; }
  // Empty or equal in content to the current one: ignored; else builds with reload.
  void setTableinfo(const platform::Dictionary& info);
  // The description itself, for owners that change rows in place (seen at OnRefreshView).
  platform::Dictionary* editTableinfo() { return tableinfo_ ? &*tableinfo_ : nullptr; }
  const std::vector<std::shared_ptr<qmxUIBaseControlsCell>>& getAyCells() const { return tablecells_; }
  // Builds again, reconfiguring every control but the drop lists.
  void OnRefreshView();

  int32_t nRadius() const { return nRadius_; }
  // Below 1: no corners and no border; else a 0.5 border.
  void setNRadius(int32_t radius);
  bool bGridLine() const { return bGridLine_; }
  void setBGridLine(bool on) { bGridLine_ = on; }
  const std::optional<std::string>& nsgridcolor() const { return nsgridcolor_; }
  void setNsgridcolor(std::optional<std::string> color) { nsgridcolor_ = std::move(color); }
  bool bAutoCalcul() const { return bAutoCalcul_; }
  void setBAutoCalcul(bool on) { bAutoCalcul_ = on; }
  double viewMaxheight() const { return viewMaxheight_; }
  void setViewMaxheight(double height) { viewMaxheight_ = height; }
  double cellheight() const { return cellheight_; }
  void setCellheight(double height) { cellheight_ = height; }
  std::shared_ptr<qmxSysKeyboardDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxSysKeyboardDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  const platform::Color& clBackground() const { return clBackground_; }
  void setClBackground(const platform::Color& color);
  bool bDetailShow() const { return bDetailShow_; }
  void setBDetailShow(bool on) { bDetailShow_ = on; }

  // ---- registry of controls by tag code ----
  void setqmxUIBaseView(const std::string& key, int64_t tag) override;
  void removeqmxUIBaseView(const std::string& key) override;
  void setqmxUIBaseViewControl(const std::string& tagcode, const std::shared_ptr<platform::Object>& control) override;
  std::any getqmxUIBaseViewWithTag(const std::string& tagcode) override;
  // The control recorded under the tag code, or nothing.
  std::shared_ptr<platform::View> controlWithTagcode(const std::string& tagcode) const;

  // ---- data check, keyboards and drop lists ----
  // The data check: the first control that fails answers NO (its placeholder, when it
  // has a non-empty one, shows in a message box after the keyboard closed).
  std::optional<bool> OnCheckData(platform::View& sender) override;
  // Every row and the controls inside them, but `keep`, give up the focus. A call made
  // while another runs (in any form view) returns at once.
  void doHiddenDroplist(const platform::View* keep);
  // Every row but `keep` gives up the focus and its drop lists close silently.
  void doHiddenDroplistEx(const platform::View* keep);
  // Every drop list directly inside `view` closes its list at once, `other` included.
  void CloseDropList(platform::View& view, const platform::View* other);

  // ---- detail table ----
  // A row per title, the title in a label and the value in a read-only text view;
  // nothing when the counts differ.
  void setListViewData(const std::vector<std::string>& titles, const std::vector<std::string>& values);
  // New values for the rows in place.
  void setListViewData(const std::vector<std::string>& values);
  void setCellHidenFlag(int32_t row, bool hidden) {
    (void)row;
    (void)hidden;
  }

  // ---- build steps ----
  void onCreateTable(bool reload);
  void onCreateTableCell(qmxUIBaseControlsCell& cell, const platform::Dictionary& row, bool reload);
  // The next x and the height the control needs.
  platform::Size onCreateControlswithCell(qmxUIBaseControlsCell& cell, const platform::Dictionary& item,
                                          int32_t index, double x, bool reload);
  // Places a control in its row; the next x.
  double setControlsFrame(platform::View& control, double x, double maxwidth, double maxheight);

  // ---- relays ----
  void keyboardDidHide() override;
  void OnButtonClick(platform::View& sender) override;
  void qmxUIBaseView_checked(platform::View& control, bool checked) override;
  void qmxUIBaseView_textchange(platform::View& control, const std::string& text) override;
  void qmxUIBaseView_focuseChanged(platform::View& control, const std::string& text) override;
  void qmxUIBaseView_beginEditText(platform::View& control, const std::string& text) override;
  platform::Point qmxDroplistView_point(qmxUIDroplistView& droplistView, platform::Point point) override;
  bool qmxDroplistView_showlistview(qmxUIDroplistView& droplistView,
                                    const std::shared_ptr<platform::Object>& listView) override;
  void qmxDroplistViewWithDataview(qmxUIDroplistView& droplistView) override;
  void qmxDroplistViewBeginShowData(qmxUIDroplistView& droplistView) override;
  void qmxDroplistViewGetData(qmxUIDroplistView& droplistView) override;
  bool qmxDroplistView_didDeleteIndex(qmxUIDroplistView& droplistView, int64_t row) override;
  void qmxDroplistView_didSelectIndex(qmxUIDroplistView& droplistView, int64_t row) override;
  // Closes the other controls' focus first.
  void qmxDroplistViewWithDataviewHide(qmxUIDroplistView& droplistView) override;

  // A touch on the form's background closes the keyboard.
  void touchesBegan(const platform::Touches& touches) override;

 protected:
  qmxUIBaseControlsView() = default;
  void init(const platform::Rect& frame) override;

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<platform::Object> control;  // or
    int64_t number = 0;
  };
  // Server texts of a detail row, shown through the controls' value interface.
  struct DetailTexts {
    std::string title;
    std::string value;
  };

  template <class Interface>
  std::shared_ptr<Interface> delegateAs() const {
    return std::dynamic_pointer_cast<Interface>(qmxdelegate_.lock());
  }
  Entry* findEntry(const std::string& key);
  void buildTable(bool reload);
  // The detail text of the item at `index` of the row, when the form is a detail table.
  const std::string* detailText(const qmxUIBaseControlsCell& cell, int32_t index) const;

  int32_t nRadius_ = 10;
  bool bGridLine_ = true;
  std::optional<std::string> nsgridcolor_;
  bool bAutoCalcul_ = true;
  std::optional<platform::Dictionary> tableinfo_;
  std::vector<std::shared_ptr<qmxUIBaseControlsCell>> tablecells_;
  std::optional<std::vector<Entry>> tableControls_;
  double viewMaxheight_ = 0;
  double cellheight_ = 44;
  std::weak_ptr<qmxSysKeyboardDelegate> qmxdelegate_;
  platform::Color clBackground_;
  bool bDetailShow_ = false;
  std::vector<DetailTexts> detailTexts_;
};
