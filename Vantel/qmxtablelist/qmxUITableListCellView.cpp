/*
 * Draws one menu row from two inputs, a property dictionary for the geometry and a cell info for
 * the content. The setters store their value and ask for a layout; setCellInfo also runs it at
 * once. layoutSubviews does the real work from left to right: it makes subviews when they are
 * first needed, places icon, arrow and title with a running left edge x and a remaining width
 * avail, then settles the background. It ends in reloadTheme, which relies on the title and arrow
 * having been handled before it.
 */
#include "Vantel/qmxtablelist/qmxUITableListCellView.h"

#include <algorithm>
#include <numbers>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "Vantel/qmxtablelist/qmxUITableListInfo.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"

using platform::Color;
using platform::Dictionary;
using platform::Rect;

namespace {

// Both values are repeated as text in the property that init sets; these constants serve when a
// property lacks the key.
constexpr double kDefaultIndentation = 20;
constexpr double kDefaultMargin = 5;

// Centres a rect string's rectangle in the cell's height; one taller than the cell fills it.
void centreVertically(Rect& r, float height) {
  // Whatever y the rect string gave is replaced. In a cell 44 high, a height of 26 gives y = 9; a
  // height of 50 gives -3, so y becomes 0 and the height 44.
  r.origin.y = static_cast<int>((height - r.height()) / 2);
  if (r.origin.y < 0) {
    r.origin.y = 0;
    r.size.height = height;
  }
}

}  // namespace

std::shared_ptr<qmxUITableListCellView> qmxUITableListCellView::initWithStyle(platform::TableViewCellStyle style,
                                                                              std::string reuseIdentifier) {
  // The 320 by 44 frame is a starting size; layoutSubviews works from the bounds of the moment.
  return View::create<qmxUITableListCellView>(Rect(0, 0, 320, 44), style, std::move(reuseIdentifier));
}

void qmxUITableListCellView::init(const Rect& frame) {
  platform::TableViewCell::init(frame);
  setIndentationWidth(kDefaultIndentation);
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cellproperty_ = Dictionary{{"Indentation", "20"}, {"CellMargin", "5"}, {"IconRect", ",,26,26"}, {"RightRect", ",,12,12"}};
}

void qmxUITableListCellView::setCellproperty(std::optional<Dictionary> property) {
  // The dictionary is replaced, not merged: a new one without "RightRect", for example, takes the
  // arrow away even if the old one had it.
  cellproperty_ = std::move(property);
  setNeedsLayout();
}

void qmxUITableListCellView::setOpened(bool opened) {
  // Setting the same state again costs no layout, so the owner may call this for a row whose state
  // has not changed.
  if (opened == opened_) return;
  opened_ = opened;
  setNeedsLayout();
}

void qmxUITableListCellView::setNType(int32_t type) {
  if (type == nType_) return;
  // The colours that depend on the type change when the requested layout reaches reloadTheme.
  nType_ = type;
  setNeedsLayout();
}

void qmxUITableListCellView::setCellInfo(std::optional<std::string> title, std::optional<std::string> icon,
                                         std::optional<std::string> right, std::shared_ptr<qmxUITableListInfo> node) {
  // To clear a text, pass an empty string: a missing value leaves the one from the row this cell
  // showed before. The same goes for a null node, which leaves the earlier node in place.
  if (title) cellinfo_.Title = std::move(title);
  if (icon) cellinfo_.IconImage = std::move(icon);
  if (right) cellinfo_.RightImage = std::move(right);
  if (node) cellinfo_.node = std::move(node);
  setNeedsLayout();
  layoutIfNeeded();
}

// No value means absent, empty or neither text nor number. The caller can thus tell a missing
// "CellMargin" from a margin of 0, which is allowed.
std::optional<double> qmxUITableListCellView::propertyNumber(std::string_view key) const {
  const platform::Value* value = qmxObjectForKey(cellproperty_ ? &*cellproperty_ : nullptr, key);
  if (!value || (value->isString() && value->asString()->empty())) return std::nullopt;
  if (!value->isString() && !value->isNumber()) return std::nullopt;
  return value->doubleValue();
}

std::string qmxUITableListCellView::propertyText(std::string_view key) const {
  const platform::Value* value = qmxObjectForKey(cellproperty_ ? &*cellproperty_ : nullptr, key);
  return value ? value->stringOrEmpty() : std::string();
}

void qmxUITableListCellView::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const float W = static_cast<float>(bounds().width());
  const float H = static_cast<float>(bounds().height());
  const double level = static_cast<double>(indentationLevel());
  double indent = indentationWidth() * level;
  double m = kDefaultMargin;
  if (cellproperty_) {
    if (auto width = propertyNumber("Indentation"); width && *width > 0) {
      // The width is stored in the cell itself, so a later property without "Indentation" goes on
      // with this width. The indent computed above used the old width and has to be worked out
      // again.
      setIndentationWidth(*width);
      indent = indentationWidth() * level;
    }
    if (auto margin = propertyNumber("CellMargin"); margin && *margin >= 0) m = *margin;
  }
  // In a cell 320 wide with margin 5, level 0 gives lead 10, x = 10 and avail = 320 - 10 - 10 - 10
  // = 290. Level 2 at width 20 gives lead 40 and avail 260.
  const double lead = indent != 0 ? indent : 2 * m;
  double x = static_cast<int>(lead);
  double avail = static_cast<int>(W - lead - 2 * m - 10);
  const auto& content = contentView();

  const std::string iconRect = propertyText("IconRect");
  if (!iconRect.empty()) {
    Rect r = CGRectMakeqmxNSString(iconRect, 0, 0, 32, 24, avail, H);
    centreVertically(r, H);
    r.origin.x = x + r.origin.x;
    if (!iconimageview_) {
      iconimageview_ = View::create<platform::ImageView>();
      content->addSubview(iconimageview_);
    }
    // This has to run before the image is tested, because the outcome decides how far x moves.
    // With x = 10, a 26 point icon and margin 5, x becomes 41; without an image it becomes 15.
    chooseIcon();
    if (iconimageview_->image()) {
      iconimageview_->setHidden(false);
      iconimageview_->setFrame(r);
      x = static_cast<int>(r.origin.x + r.width() + m);
    } else {
      iconimageview_->setHidden(true);
      x = static_cast<int>(x + m);
    }
  } else if (iconimageview_) {
    iconimageview_->setHidden(true);
    x = static_cast<int>(x + m);
  }

  const std::string rightRect = propertyText("RightRect");
  if (!rightRect.empty()) {
    Rect r = CGRectMakeqmxNSString(rightRect, 0, 0, 32, 24, avail, H);
    centreVertically(r, H);
    // Continuing that row with an arrow 12 wide: 320 - 20 - 12 - 10 = 278. The title then gets 278
    // - 41 - 5 = 232 points from x = 41 and ends one margin before the arrow.
    r.origin.x = std::max((W - 20) - r.width() - 2 * m, x);
    if (!rightimageview_) {
      rightimageview_ = View::create<platform::ImageView>();
      content->addSubview(rightimageview_);
    }
    rightimageview_->setHidden(false);
    // The frame is set upright; the turn goes on afterwards about the centre.
    rightimageview_->setTransform(platform::AffineTransform::identity());
    rightimageview_->setFrame(r);
    rightimageview_->setImage(imageQmxNamed(cellinfo_.RightImage ? *cellinfo_.RightImage : kArrowImage));
    // An open row whose node has no children keeps the closed arrow, since there is nothing below
    // it to show.
    const bool turned = opened_ && cellinfo_.node && !cellinfo_.node->cellayChild().empty();
    // A closed arrow is turned by one degree, not left upright, as the menus always drew it.
    rightimageview_->setTransform(
        platform::AffineTransform::rotation(turned ? std::numbers::pi / 2 : std::numbers::pi / 180));
    avail = static_cast<int>(r.origin.x - x - m);
  } else if (rightimageview_) {
    rightimageview_->setHidden(true);
  }

  std::string titleRect = propertyText("TitleRect");
  // With all four fields empty, the defaults of the next call apply: the whole remaining width and
  // a height of 24.
  if (titleRect.empty()) titleRect = ",,,";
  Rect r = CGRectMakeqmxNSString(titleRect, 0, 0, avail, 24, avail, H);
  centreVertically(r, H);
  // A rect string may push the title further right, but not back over the icon.
  r.origin.x = std::max(r.origin.x, x);
  r.size.width = std::min(r.width(), avail);
  if (!titleLabel_) {
    titleLabel_ = View::create<platform::Label>();
    // The font is read once, when the label is made; the text colour is refreshed by reloadTheme
    // at each layout.
    titleLabel_->setFont(platform::Font::named(g_nsFontNameBold.get(), g_fDefaultFontSize.load()));
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    content->addSubview(titleLabel_);
  }
  titleLabel_->setFrame(r);
  titleLabel_->setText(cellinfo_.Title.value_or(std::string()));

  const std::string background = propertyText("Background");
  if (!background.empty()) {
    setBackground(background);
  } else if (backgroundimageview_) {
    backgroundimageview_->setHidden(true);
  }
  // This comes after the "Background" step because both use the same view: the selection image
  // replaces the named background, and shows the view again if the step above has just hidden it.
  if (platform::Environment::current().isPad() && cellinfo_.node && cellinfo_.node->bSelected())
    setBackground(kSelectedImage);

  reloadTheme();
}

// Needs iconimageview_ to exist. A null image is the signal to layoutSubviews to hide the view and
// close the gap. A name that holds "qmx" is looked up once, with no fallback to the default icon.
void qmxUITableListCellView::chooseIcon() {
  const std::string name = cellinfo_.IconImage.value_or(std::string());
  if (name.empty()) {
    iconimageview_->setImage(nullptr);
  } else if (platform::containsIgnoringCase(name, "qmx")) {
    iconimageview_->setImage(imageQmxNamed(name));
  } else if (auto image = imageQmxNamed(platform::format("qmximage_%@", name))) {
    iconimageview_->setImage(std::move(image));
  } else if (cellinfo_.node && cellinfo_.node->cellLevel() == 0) {
    iconimageview_->setImage(imageQmxNamed(kDefaultIconImage));
  } else {
    // A reused cell would otherwise keep the icon of the row it showed before.
    iconimageview_->setImage(nullptr);
  }
}

void qmxUITableListCellView::setGridLine(std::string_view imageName, std::string_view colour) {
  auto image = imageName.empty() ? nullptr : imageQmxNamed(imageName);
  if (!gridLine_) {
    Rect line = bounds();
    line.size.height = 1;
    gridLine_ = View::create(line);
    // Made at the size the cell has then; it follows the cell's width when the table widens it.
    gridLine_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    // Added to the cell itself rather than to the content view, where the icon, title and arrow
    // live.
    addSubview(gridLine_);
  }
  gridLine_->setAlpha(0.5);
  if (image) {
    gridLine_->setBackgroundColor(Color::pattern(std::move(image)));
  } else {
    gridLine_->setBackgroundColor(colorWithQmxRGBStr(colour.empty() ? qmxThemeGridColorString() : colour));
  }
  gridLine_->setHidden(false);
}

void qmxUITableListCellView::setBackground(std::string_view imageName) {
  auto image = imageName.empty() ? nullptr : imageQmxNamed(imageName);
  if (!backgroundimageview_) {
    backgroundimageview_ = View::create<platform::ImageView>(bounds());
    backgroundimageview_->setAutoresizingMask(platform::AutoresizingFlexibleWidth |
                                              platform::AutoresizingFlexibleHeight);
    addSubview(backgroundimageview_);
    // The view is made after the other subviews, so without this it would cover the row.
    sendSubviewToBack(backgroundimageview_);
  }
  if (image) {
    backgroundimageview_->setImage(std::move(image));
  } else {
    backgroundimageview_->setBackgroundColor(Color::clear());
  }
  backgroundimageview_->setHidden(false);
}

void qmxUITableListCellView::reloadTheme() {
  // No image is passed, so each layout puts the line back to the theme's grid colour.
  setGridLine({}, qmxThemeGridColorString());
  setBackgroundColor(nType_ < 1 ? qmxThemeBackgroundColor() : qmxThemeBackgroundColorHQ());
  // The label does not exist before the first layout, and a theme change may come earlier than
  // that.
  if (titleLabel_) titleLabel_->setTextColor(nType_ < 1 ? qmxThemeTextColorLabel() : qmxThemeHQFixTextColor());
  // With skin type 1 the white arrow replaces the image layoutSubviews chose, a RightImage of the
  // row included. For other skins the arrow is left alone here; the next layout sets it again.
  if (rightimageview_ && g_nSkinType.load() == 1) rightimageview_->setImage(imageQmxNamed(kArrowImageWhite));
}
