#pragma once
// TableViewCell: one row of a table view. Its content view spans the cell; a default cell
// shows an image view and a text label in it (the subtitle and value styles a detail label
// too). A selected or highlighted cell shows its selected background view (a grey one
// unless given) behind the content, unless its selection style is None. Cells are made
// with a reuse identifier, under which the table keeps them for reuse once they scroll
// out of sight (prepareForReuse runs then).
// The content moves right by the indentation (level x width, the table sets the level)
// and gives up room at the right end for the accessory view, which is centred there.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

// The platform's numbering.
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

class TableViewCell : public View {
 public:
  QMX_VIEW(TableViewCell, View)

  static std::shared_ptr<TableViewCell> cell(TableViewCellStyle style, std::string reuseIdentifier);

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
  // Nothing for the default style.
  const std::shared_ptr<Label>& detailTextLabel() const { return detailTextLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  // Set by the table from its delegate; 0 by default.
  int64_t indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int64_t level);
  // Points per level; 10 by default.
  double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double width);
  // A view at the right end of the row (a button, a mark), or nothing.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);

  // Set by the table: the line along the bottom of the cell, or nothing.
  const std::optional<Color>& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<Color> color);

  // Before the table hands the cell out again.
  virtual void prepareForReuse();

  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
      : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}
  void init(const Rect& frame) override;
  void layoutSubviews() override;

 private:
  void updateSelectionBackground();

  TableViewCellStyle style_ = TableViewCellStyle::Default;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
  std::optional<Color> separatorColor_;
  int64_t indentationLevel_ = 0;
  double indentationWidth_ = 10;
  std::shared_ptr<View> accessoryView_;
};

}  // namespace platform
