#pragma once
// qmxUITableListCellView: one entry of the menu list view: an optional icon, the title, an
// optional right arrow that turns down while its section is open, a hairline at the top
// edge in the theme's grid colour, an optional background image and, on a tablet, the
// selection image of the chosen node. Geometry comes from the cell property, content from
// the cell info.
//
// Cell property (keys in any case; a value that is empty counts as absent):
//   "Indentation"  points per level, used when above 0 (the cell's width otherwise, 20)
//   "CellMargin"   margin m, used when 0 or more (5 otherwise)
//   "IconRect"     rect string of the icon (no icon without it)
//   "RightRect"    rect string of the arrow (no arrow without it)
//   "TitleRect"    rect string of the title (",,," without it)
//   "Background"   name of a background image
// A new cell holds {"Indentation": "20", "CellMargin": "5", "IconRect": ",,26,26",
// "RightRect": ",,12,12"}; the menu list view replaces it by its table property.
//
// Layout (W, H the cell's size; "(int)" truncates): indent = width x level; lead = indent,
// or 2m at level 0; x = (int)lead, avail = (int)(W - lead - 2m - 10). The icon rect is read
// with defaults (0, 0, 32, 24) over (avail, H), centred vertically (clamped to the cell's
// height when taller) and moved right by x; x then passes the icon and m. The arrow sits at
// (W - 20) - width - 2m (never left of x), avail shrinks to it. The title takes the rest.
// Icon image for the name n of "IconImage": n itself when it holds "qmx" (any case), else
// "qmximage_<n>", else "qmx_hqmenu_default.png" for a node at level 0, else none.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class qmxUITableListInfo;

class qmxUITableListCellView : public platform::TableViewCell {
 public:
  QMX_VIEW(qmxUITableListCellView, platform::TableViewCell)

  // What the cell shows. A field left empty by setCellInfo keeps its earlier value.
  struct CellInfo {
    std::optional<std::string> Title;
    std::optional<std::string> IconImage;
    std::optional<std::string> RightImage;
    std::shared_ptr<qmxUITableListInfo> node;  // "CellInfo": the node shown
  };

  static constexpr const char* kArrowImage = "QMXTableArrorRight.png";
  static constexpr const char* kArrowImageWhite = "QMXTableArrorRight_white.png";
  static constexpr const char* kSelectedImage = "QMXMenuSelect.png";
  static constexpr const char* kDefaultIconImage = "qmx_hqmenu_default.png";

  // Empty cell info, indentation width 20, no selection highlight, the default property.
  static std::shared_ptr<qmxUITableListCellView> initWithStyle(platform::TableViewCellStyle style,
                                                               std::string reuseIdentifier);

  // Stores the four values (a missing one keeps the earlier value) and lays out at once.
  void setCellInfo(std::optional<std::string> title, std::optional<std::string> icon,
                   std::optional<std::string> right, std::shared_ptr<qmxUITableListInfo> node);
  // The top hairline: the pattern of the image when the bundle has it, else the colour
  // string, else the theme's grid colour string; alpha 0.5.
  void setGridLine(std::string_view imageName, std::string_view colour);
  // The background view behind everything: the image when the bundle has it, else clear.
  void setBackground(std::string_view imageName);
  // Theme colours of the cell and title (quote colours with nType 1 or more), the hairline,
  // and the white skin's arrow.
  void reloadTheme();

  const std::optional<platform::Dictionary>& cellproperty() const { return cellproperty_; }
  void setCellproperty(std::optional<platform::Dictionary> property);
  const CellInfo& cellinfo() const { return cellinfo_; }
  bool bBackBlackColor() const { return bBackBlackColor_; }
  void setBBackBlackColor(bool on) { bBackBlackColor_ = on; }
  bool opened() const { return opened_; }
  void setOpened(bool opened);
  int32_t nType() const { return nType_; }
  void setNType(int32_t type);

  const std::shared_ptr<platform::ImageView>& iconimageview() const { return iconimageview_; }
  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ImageView>& rightimageview() const { return rightimageview_; }
  const std::shared_ptr<platform::ImageView>& backgroundimageview() const { return backgroundimageview_; }
  const std::shared_ptr<platform::View>& gridLine() const { return gridLine_; }

 protected:
  qmxUITableListCellView(platform::TableViewCellStyle style, std::string reuseIdentifier)
      : platform::TableViewCell(style, std::move(reuseIdentifier)) {}
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  std::optional<double> propertyNumber(std::string_view key) const;
  std::string propertyText(std::string_view key) const;
  void chooseIcon();

  std::shared_ptr<platform::ImageView> iconimageview_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::ImageView> rightimageview_;
  std::shared_ptr<platform::ImageView> backgroundimageview_;
  std::shared_ptr<platform::View> gridLine_;
  std::optional<platform::Dictionary> cellproperty_;
  CellInfo cellinfo_;
  bool bBackBlackColor_ = false;
  bool opened_ = false;
  int32_t nType_ = 0;
};
