#pragma once
// qmxToolbarMoreView: the "more" panel. It covers the frame it is given and shows the
// functions that do not fit a bar in a menu rectangle inside it: a function-icon grid
// (show type 0) or a one-column list of titles (show type 1), dropped in with a short
// animation, optionally under a 20-point title strip that dims the panel. Items are cell
// strings "icon|title|command id|...".
//
// Menu rectangle, from the panel's bounds W x H, applied in the order of the position
// bits 1, 4, 8, 2:
//   rows    grid: nRowCount (below 1: the items over nColCount, rounded up); list: the
//           items, at most 5 (6 under the main title set with setSixRowMainTitle)
//   height  rows x fCellHeight, plus the title strip, plus in grid mode the grid's room
//           under its last row (qmxUINineGridView::kMoreViewBottomMargin)
//   bit 1   y = H - height - szOffset.height (anchored to the bottom)
//   bit 4   x = 0
//   bit 8   x = W - width (anchored to the right)
//   bit 2   y = 65 (45 before system 7), or grown by szOffset.height when that is above 0
//   then    x grows by szOffset.width when above 0; width fMenuWidth, or W when that is
//           0 or less
// The title strip takes the top 20 points of the rectangle, so every row stays in sight.
//
// A tap on a function reports its record to the delegate (pDelegate, when it is a
// qmxNineGridViewDelegate) and closes the panel: in the grid the panel closes first and
// hands on the grid's own record with the grid; in the list it makes a record of the
// item (image "Icon.png", the title, the id, the whole item) and sends it without a grid
// before closing. A touch that ends on the panel outside the grid or list closes it.
// Closing collapses the grid or list in 0.2 seconds toward its anchored edge, posts
// "QMXNotifi_HiddenMoreView" (the panel as sender) at once, and takes the panel off
// its superview when the collapse ends. Once closing has begun, taps and touches are
// ignored: the notification goes out once and the delegate hears of one click at most.
//
// Property setters only store; the layout happens at setFrame, which builds the grid or
// list once; a later setFrame only moves it.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/widgets/qmxNineGridViewDelegate.h"
#include "Vantel/widgets/qmxUINineGridView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class qmxToolbarMoreView : public QMXUIBaseView,
                           public qmxNineGridViewDelegate,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
 public:
  QMX_VIEW(qmxToolbarMoreView, QMXUIBaseView)

  static constexpr const char* kHiddenMoreView = "QMXNotifi_HiddenMoreView";
  static constexpr const char* kRowIdentifier = "qmxTableMenu";
  // Position bits of nPosition.
  static constexpr int64_t kPositionBottom = 1;
  static constexpr int64_t kPositionTop = 2;
  static constexpr int64_t kPositionLeft = 4;
  static constexpr int64_t kPositionRight = 8;
  static constexpr double kDefaultCellHeight = 64;
  static constexpr double kTitleHeight = 20;
  static constexpr int64_t kMaxListRows = 5;
  static constexpr double kAnimationDuration = 0.2;
  // The platform's length of an animation that sets none.
  static constexpr double kDefaultAnimationDuration = 0.2;
  // The background of a selected list row: 0x008CDC.
  static constexpr uint64_t kSelectedRowColour = 0x008CDC;

  // Show type 0 (grid), 1 (list); other types show neither.
  static std::shared_ptr<qmxToolbarMoreView> initWithShowType(int64_t type);
  // Show type 0; the frame is only set (there are no items yet).
  static std::shared_ptr<qmxToolbarMoreView> initWithFrame(const platform::Rect& frame);

  // The configured main title under which the list shows up to 6 rows; nothing (the
  // default): 5 always.
  static void setSixRowMainTitle(std::optional<std::string> mainTitle);

  // A copy of the items; no layout.
  void SetAyGridCell(const std::vector<std::string>& items) { ayGrid_ = items; }
  const std::vector<std::string>& ayGrid() const { return ayGrid_; }

  // An empty or null frame changes nothing; otherwise sets it and shows the grid or list
  // in the menu rectangle.
  void setFrame(const platform::Rect& frame) override;
  // Starts closing (nothing once it has begun).
  void hideMoreBar();
  void RemoveView();
  // Whether closing has begun.
  bool isClosing() const { return bClosing_; }

  // The grid's click: closes, then hands the grid and the record to the delegate.
  void qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>& gridView,
                                     const std::shared_ptr<qmxNineCellData>& cellData) override;

  int64_t tableView_numberOfRowsInSection(platform::TableView& tableView, int64_t section) override;
  std::shared_ptr<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView& tableView,
                                                                          const platform::IndexPath& indexPath) override;
  std::optional<double> tableView_heightForRowAtIndexPath(platform::TableView& tableView,
                                                          const platform::IndexPath& indexPath) override;
  void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

  void touchesEnded(const platform::Touches& touches) override;

  int64_t nShowType() const { return nShowType_; }
  void setNShowType(int64_t type) { nShowType_ = type; }
  int64_t nPosition() const { return nPosition_; }
  void setNPosition(int64_t position) { nPosition_ = position; }
  platform::Size szOffset() const { return szOffset_; }
  void setSzOffset(platform::Size offset) { szOffset_ = offset; }
  double fMenuWidth() const { return fMenuWidth_; }
  void setFMenuWidth(double width) { fMenuWidth_ = width; }
  double fCellHeight() const { return fCellHeight_; }
  void setFCellHeight(double height) { fCellHeight_ = height; }
  int64_t nRowCount() const { return nRowCount_; }
  void setNRowCount(int64_t count) { nRowCount_ = count; }
  int64_t nColCount() const { return nColCount_; }
  void setNColCount(int64_t count) { nColCount_ = count; }
  const std::optional<platform::Color>& bgColor() const { return bgColor_; }
  void setBgColor(std::optional<platform::Color> color) { bgColor_ = std::move(color); }
  const platform::Color& clText() const { return clText_; }
  void setClText(const platform::Color& color) { clText_ = color; }
  const platform::Color& clSeporater() const { return clSeporater_; }
  void setClSeporater(const platform::Color& color) { clSeporater_ = color; }
  int64_t nFontSize() const { return nFontSize_; }
  void setNFontSize(int64_t size) { nFontSize_ = size; }
  double fBorderWidth() const { return fBorderWidth_; }
  void setFBorderWidth(double width) { fBorderWidth_ = width; }
  const platform::Color& clBorderColor() const { return clBorderColor_; }
  void setClBorderColor(const platform::Color& color) { clBorderColor_ = color; }
  const std::optional<std::string>& nsTitle() const { return nsTitle_; }
  void setNsTitle(std::optional<std::string> title) { nsTitle_ = std::move(title); }

  const std::shared_ptr<qmxUINineGridView>& pNineGridView() const { return pNineGridView_; }
  const std::shared_ptr<platform::TableView>& pTableView() const { return pTableView_; }
  // The title strip, once made.
  const std::shared_ptr<platform::Label>& labelTitle() const { return labelTitle_; }

 protected:
  qmxToolbarMoreView() = default;
  void init(const platform::Rect& frame) override;

 private:
  void setFrame_Grid(const platform::Rect& menu);
  void setFrame_List(const platform::Rect& menu);
  // Adds the grid or list and lets it unroll from the top edge of the menu, or grow up
  // from its bottom edge.
  void animateIn(const std::shared_ptr<platform::View>& view, const platform::Rect& menu, bool fromTop);
  int64_t listRows() const;
  void notifyClick(const std::shared_ptr<qmxUINineGridView>& gridView, const std::shared_ptr<qmxNineCellData>& data);

  std::vector<std::string> ayGrid_;
  int64_t nShowType_ = 0;
  int64_t nPosition_ = 0;
  platform::Size szOffset_;
  double fMenuWidth_ = 0;
  double fCellHeight_ = 0;
  int64_t nRowCount_ = 0;
  int64_t nColCount_ = 0;
  std::optional<platform::Color> bgColor_;
  platform::Color clText_;
  platform::Color clSeporater_;
  int64_t nFontSize_ = 0;
  double fBorderWidth_ = 0;
  platform::Color clBorderColor_ = platform::Color::clear();
  std::optional<std::string> nsTitle_;
  std::shared_ptr<qmxUINineGridView> pNineGridView_;
  std::shared_ptr<platform::TableView> pTableView_;
  std::shared_ptr<platform::Label> labelTitle_;
  bool bClosing_ = false;
};
