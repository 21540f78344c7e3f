#pragma once
// qmxUITableListSectionView: the tappable header of one menu section. It shows the
// section's node in a menu cell that fills it and, on every tap, flips its open flag and
// tells its delegate that the section was opened (now open) or closed. It does not change
// the node: the menu list view decides what opening means and makes its headers anew from
// the nodes at its next reload. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "Vantel/qmxtablelist/qmxUITableListCellView.h"
#include "Vantel/qmxtablelist/qmxUITableListSectionViewDelegate.h"
#include "platform/core/Value.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

class qmxUITableListInfo;

class qmxUITableListSectionView : public platform::View {
 public:
  QMX_VIEW(qmxUITableListSectionView, platform::View)

  static constexpr const char* kReuseIdentifier = "qmxtablesection";

  // A header whose cell uses the theme variant `type` (1 for a market menu).
  static std::shared_ptr<qmxUITableListSectionView> initWithFrame(const platform::Rect& frame, int32_t type = 0);

  // Gives the cell this property and lays it out.
  void setSectionProperty(const std::optional<platform::Dictionary>& property);
  // Keeps the node and the delegate; open as the node is expanded; shows the node.
  void setListInfo(std::shared_ptr<qmxUITableListInfo> info, int64_t section,
                   std::weak_ptr<qmxUITableListSectionViewDelegate> delegate);
  // The tap: flips the open flag and tells the delegate.
  void toggleAction(platform::GestureRecognizer& recognizer);

  const std::shared_ptr<qmxUITableListCellView>& cellview() const { return cellview_; }
  int64_t section() const { return section_; }
  void setSection(int64_t section) { section_ = section; }
  bool opened() const { return opened_; }
  void setOpened(bool opened) { opened_ = opened; }
  std::shared_ptr<qmxUITableListSectionViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxUITableListSectionViewDelegate> delegate) {
    qmxdelegate_ = std::move(delegate);
  }
  const std::shared_ptr<qmxUITableListInfo>& tableinfo() const { return tableinfo_; }
  void setTableinfo(std::shared_ptr<qmxUITableListInfo> info) { tableinfo_ = std::move(info); }
  int32_t nType() const { return nType_; }

 protected:
  explicit qmxUITableListSectionView(int32_t type) : nType_(type) {}
  void init(const platform::Rect& frame) override;

 private:
  std::shared_ptr<qmxUITableListCellView> cellview_;
  int64_t section_ = 0;
  bool opened_ = false;
  std::weak_ptr<qmxUITableListSectionViewDelegate> qmxdelegate_;
  std::shared_ptr<qmxUITableListInfo> tableinfo_;
  int32_t nType_ = 0;
};
