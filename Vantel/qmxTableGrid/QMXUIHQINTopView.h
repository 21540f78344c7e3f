#pragma once
// QMXUIHQINTopView: the header block of a quote grid: one title row with the column
// titles and, under it, zero or more pinned data rows. It paints its bands and bottom line
// itself, shows its texts in child labels made once and found again by tag, puts a sort
// mark beside each sortable title, and reports taps on a title (when it is sortable) and
// on a pinned row (click number 3) to its delegate.
//
// The report grid makes two: the title pane over the scrolling columns and the corner pane
// over the fixed columns (bLeftTop).
//
// Tags: the label of row r (0 the title row), column c is r x colCount + c + 1069056; the
// sort mark of title c is c + 5345280, a child of that title's label.
//
// A display pass (setNeedsDisplay) lays the labels out and fills them before the bands are
// painted; no setter redraws. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Vantel/qmxTableGrid/QMXGridDataTitle.h"
#include "Vantel/qmxTableGrid/qmxGridViewDelegate.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform {
class Label;
}

class QMXUIHQINTopView : public platform::View {
 public:
  QMX_VIEW(QMXUIHQINTopView, platform::View)

  static constexpr int64_t kLabelTagBase = 1069056;
  static constexpr int64_t kSortMarkTagBase = 5345280;
  // Width at the right end of a title label that the sort mark is drawn within.
  static constexpr double kSortMarkRoom = 5;

  // Sets the defaults: no columns or rows, flag "0", an empty label list.
  void initdata();

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

  // Lays every label out for the current rows and columns and hides it.
  void CreateTextView();
  // Fills and shows the labels of the titles and the pinned rows.
  void DrawString();
  // Reports a click on the title of that column when it exists and is sortable.
  void clickedAt(int64_t column);

  void touchesEnded(const platform::Touches& touches) override;

  std::shared_ptr<qmxGridViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<qmxGridViewDelegate> delegate) { delegate_ = std::move(delegate); }
  double cellWidth() const { return cellWidth_; }
  void setCellWidth(double width) { cellWidth_ = width; setNeedsLayout(); }
  // Height of one pinned row.
  double cellHeight() const { return cellHeight_; }
  void setCellHeight(double height) { cellHeight_ = height; setNeedsLayout(); }
  int64_t colCount() const { return colCount_; }
  void setColCount(int64_t count) { colCount_ = count; setNeedsLayout(); }
  // Pinned rows under the title row.
  int64_t rowCount() const { return rowCount_; }
  void setRowCount(int64_t count) { rowCount_ = count; setNeedsLayout(); }
  const std::shared_ptr<QMXGridDataTitleRows>& ayTitle() const { return ayTitle_; }
  void setAyTitle(std::shared_ptr<QMXGridDataTitleRows> rows) { ayTitle_ = std::move(rows); setNeedsLayout(); }
  // Non-zero: each pinned row begins with a code cell that is not shown.
  int64_t haveCode() const { return haveCode_; }
  void setHaveCode(int64_t have) { haveCode_ = have; setNeedsLayout(); }
  // A decimal flag: non-zero paints with theme colours even in image mode and always draws
  // the bottom line.
  const std::string& nsBlackBg() const { return nsBlackBg_; }
  void setNsBlackBg(std::string flag) { nsBlackBg_ = std::move(flag); setNeedsLayout(); }
  bool bGridLines() const { return bGridLines_; }
  void setBGridLines(bool lines) { bGridLines_ = lines; }
  // The corner block: first column 5 points in, first title padded on a phone, first
  // pinned column left-aligned.
  bool bLeftTop() const { return bLeftTop_; }
  void setBLeftTop(bool leftTop) { bLeftTop_ = leftTop; setNeedsLayout(); }
  // 1: a trading grid; any other value: a quote grid.
  int64_t nGridType() const { return nGridType_; }
  void setNGridType(int64_t type) { nGridType_ = type; setNeedsLayout(); }
  // The font of labels made from now on; nothing: the report font.
  const std::optional<platform::Font>& pDrawFont() const { return pDrawFont_; }
  void setPDrawFont(std::optional<platform::Font> font) { pDrawFont_ = std::move(font); }

  // Marks the pane for its next display pass.
  void setNeedsDisplay();

 protected:
  QMXUIHQINTopView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::Label> labelWithTag(int64_t tag) const;
  void DrawBackground(platform::Context& context) const;
  void DrawGridLine(platform::Context& context) const;

  std::weak_ptr<qmxGridViewDelegate> delegate_;
  double cellWidth_ = 0;
  double cellHeight_ = 0;
  int64_t colCount_ = 0;
  int64_t rowCount_ = 0;
  std::shared_ptr<QMXGridDataTitleRows> ayTitle_;
  int64_t haveCode_ = 0;
  std::string nsBlackBg_ = "0";
  bool bGridLines_ = false;
  bool bLeftTop_ = false;
  int64_t nGridType_ = 0;
  std::optional<platform::Font> pDrawFont_;
  // Every label made, in creation order, and the same by tag.
  std::vector<std::shared_ptr<platform::Label>> labels_;
  std::unordered_map<int64_t, std::shared_ptr<platform::Label>> byTag_;
};
