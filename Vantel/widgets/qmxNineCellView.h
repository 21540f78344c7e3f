#pragma once
// qmxNineCellView: one cell of the function-icon grid: an icon button with a title
// label 2 points under it, or a button showing the text when the record has no image
// name. A tap on the button reports the record to the delegate (the grid).
//
// Placing: with a text, the button takes (10, 2, w - 20, h - 18) of the cell and the
// label the 13 points 2 under it; without, the button takes (10, 2, w - 20, h - 2). A
// record with an image name then shrinks the button to a square icon of fCellSize (or
// the least of the button's sides and the image's, at least 46) centred on where the
// button was, and lifts the label to stay 2 points under the icon. A record without text
// leaves the label where it was: it has no place of its own to be lifted from, and
// lifting it at every layout would walk it up the cell.
//
// The title is the localised title of the record's command id when there is one, else
// the record's text. A cell reused for another record shows only that record: the
// icon, the text button's title and the hidden label of the previous one go.
//
// Main thread only.

#include <memory>
#include <optional>

#include "Vantel/widgets/qmxNineCellData.h"
#include "Vantel/widgets/qmxNineGridViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class qmxNineCellView : public platform::View {
 public:
  QMX_VIEW(qmxNineCellView, platform::View)

  // The least edge of an icon, and the title label's size and gap under the button.
  static constexpr double kMinIconSize = 46;
  static constexpr double kLabelHeight = 13;
  static constexpr double kLabelGap = 2;
  static constexpr double kTitleFontSize = 11;

  ~qmxNineCellView() override;

  // Sets the frame, then places the button and label for it (an empty frame places
  // nothing).
  void setFrame(const platform::Rect& frame) override;
  // Shows the record (it stays owned by whoever made it; the view refers to it).
  void setCellData(const std::shared_ptr<qmxNineCellData>& data);
  const std::shared_ptr<qmxNineCellData>& cellData() const { return cellData_; }

  std::shared_ptr<qmxNineGridViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxNineGridViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  // Title colour; nothing gives white when a record is shown and the theme's label
  // colour at layout.
  const std::optional<platform::Color>& clText() const { return clText_; }
  void setClText(std::optional<platform::Color> color) { clText_ = std::move(color); }
  // Icon edge; 0 or less: from the button and the image.
  double fCellSize() const { return fCellSize_; }
  void setFCellSize(double size) { fCellSize_ = size; }

  const std::shared_ptr<platform::Button>& cellbtn() const { return cellbtn_; }
  const std::shared_ptr<platform::Label>& celllab() const { return celllab_; }

  // The button's action: the record goes to the delegate, without a sending grid.
  void onClicked();

 protected:
  qmxNineCellView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  void initdata();
  void initsubframe(const platform::Rect& frame);

  std::shared_ptr<platform::Button> cellbtn_;
  std::shared_ptr<platform::Label> celllab_;
  std::shared_ptr<qmxNineCellData> cellData_;
  std::weak_ptr<qmxNineGridViewDelegate> qmxdelegate_;
  std::optional<platform::Color> clText_;
  double fCellSize_ = 0;
};
