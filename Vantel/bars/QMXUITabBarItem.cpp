/*
 * Builds tab items and paints them into the slot the bar passes in. Colours and the draw-name
 * switch are copied from the shared profile when an item is made, while the placement styles are
 * read again at each draw, so a later profile change moves the images but does not recolour
 * existing items. Painting goes from back to front: background, highlight, icon, title. The bounce
 * offset reaches only the background and the icon, in opposite directions.
 */
#include "Vantel/bars/QMXUITabBarItem.h"

#include <cmath>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "platform/ui/Context.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextStyle.h"

namespace {

using platform::Rect;

bool drawable(const std::shared_ptr<const platform::Image>& image) {
  return image && image->pixelWidth() > 0 && image->pixelHeight() > 0;
}

// Zero or less means white, so a profile value of 0 cannot give black.
std::optional<platform::Color> profileColour(int rgb) {
  if (rgb > 0) return colorWithRGBULong(static_cast<uint64_t>(rgb));
  return platform::Color::whiteColor();
}

}  // namespace

std::shared_ptr<QMXUITabBarItem> QMXUITabBarItem::initWithTitle(std::string title,
                                                                 std::shared_ptr<const platform::Image> image,
                                                                 std::weak_ptr<platform::Object> target,
                                                                 std::string action) {
  std::shared_ptr<QMXUITabBarItem> item(new QMXUITabBarItem());
  item->setTitle(std::move(title));
  item->setImage(image);
  item->setTag(0);
  item->target_ = std::move(target);
  item->action_ = std::move(action);
  // The image is moved only here, after setImage has been given it; the other order would pass on
  // an empty pointer.
  item->unselectedImage_ = std::move(image);
  const auto profile = g_pQMXTabBarProfile;
  item->selectedColor_ = profileColour(profile ? profile->nDrawNameColorSel() : 0);
  item->unselectedColor_ = profileColour(profile ? profile->nDrawNameColor() : 0);
  item->drawText_ = profile && profile->nDrawName() != 0;
  return item;
}

int QMXUITabBarItem::GetWidth() const {
  // The two limits differ: a fixed width of exactly 10 is passed over, while a default width of 10
  // is used.
  if (const auto profile = g_pQMXTabBarProfile; profile && profile->nFixedIconWidth() > 10) return profile->nFixedIconWidth();
  if (defaultWidth_ >= 10) return defaultWidth_;
  return 64;
}

void QMXUITabBarItem::DrawInRect(platform::Context& context, int offset, const Rect& rect, int selected) const {
  const auto profile = g_pQMXTabBarProfile;
  const double middle = profile ? profile->nDrawMiddleLine() : 0;
  const int iconStyle = profile ? profile->nDrawIconStyle() : 0;
  const int selectedStyle = profile ? profile->nDrawSelectedStyle() : 0;
  const double w = std::trunc(rect.width());
  const auto place = [&](const platform::Image& image, double y) {
    const platform::Size size = image.size();
    // Centres on the slot's width cut to whole points; an image wider than the slot sticks out
    // equally on both sides.
    context.drawImage(image, Rect(rect.minX() + (w - size.width) / 2, y, size.width, size.height));
  };

  // The offset is subtracted here and added for the icon: at -6 the icon is drawn 6 points higher
  // and the background 6 points lower.
  if (drawable(backgroundImage_)) place(*backgroundImage_, rect.minY() + middle - offset);
  std::shared_ptr<const platform::Image> icon = unselectedImage_;
  if (selected) {
    if (drawable(hightImage_)) {
      const double ih = hightImage_->size().height;
      double y = rect.minY() + (rect.height() - ih) / 2;
      if (selectedStyle == 3) y = rect.minY() + middle;
      else if (selectedStyle == 2) y = rect.minY() + rect.height() - ih;
      else if (selectedStyle == 1) y = rect.minY();
      place(*hightImage_, y);
    }
    // A selected item without a selected image draws no icon, as the unselected one is replaced
    // even by an empty pointer.
    icon = selectedImage_;
  }
  if (drawable(icon)) {
    const double ih = icon->size().height;
    double y = rect.minY() + (rect.height() - ih) / 2;
    // Style 3 stands the icon's foot on the middle line, while the highlight's style 3 hangs its
    // top from it. With the line at 30 and an icon 24 high, the icon starts at 6 and the highlight
    // at 30.
    if (iconStyle == 3) y = rect.minY() + middle - ih;
    else if (iconStyle == 2) y = rect.minY() + rect.height() - ih;
    else if (iconStyle == 1) y = rect.minY();
    place(*icon, y + offset);
  }
  if (drawText_) {
    const int f = selected ? selectFont_ : unselectFont_;
    // The title gets a strip as high as its font size at the slot's foot: size 14 in a slot 49
    // high starts at y 35.
    DrawTitle(context, Rect(rect.minX(), rect.minY() + rect.height() - f, rect.width(), f),
              selected ? selectedColor_ : unselectedColor_, f);
  }
}

void QMXUITabBarItem::DrawTitle(platform::Context& context, const Rect& rect, const std::optional<platform::Color>& color,
                                int fontSize) const {
  if (!drawText_) return;
  const double size = fontSize < 1 ? g_fDefaultFontSize.load() : fontSize;
  const platform::Font font = platform::Font::named(g_nsFontName.get(), size);
  const platform::Size text = platform::TextMeasurer::current()->sizeWrapped(
      title(), font, rect.width(), platform::LineBreakMode::CharWrap, rect.height());
  Rect moved = rect;
  moved.origin.y += std::trunc((rect.height() - text.height) / 2 - 0.5);
  // The rectangle is as high as the point size, our font's line higher still, and the move
  // above allows for only a little of that: at the slot's foot the line would pass the
  // bar's bottom edge and lose the lower part of its glyphs. Lift it just onto that edge,
  // to whole points as the move itself.
  if (moved.minY() + text.height > rect.maxY()) moved.origin.y = std::floor(rect.maxY() - text.height);
  platform::TextStyle style;
  style.font = font;
  style.color = color.value_or(platform::Color::whiteColor());
  style.alignment = platform::TextAlignment::Center;
  style.lineBreakMode = platform::LineBreakMode::CharWrap;
  context.drawText(title(), moved, style);
}

std::shared_ptr<QMXUITabBarItem> CreateTabBarItem(const QMXPageInfoItem& page) {
  auto item = QMXUITabBarItem::initWithTitle("", nullptr, {}, "");
  item->setSelectedImage(page.ImgSelected());
  item->setBackgroundImage(page.ImgBackground());
  // Without a profile the highlight stays unset, and DrawInRect then leaves it out.
  if (const auto profile = g_pQMXTabBarProfile) item->setHightImage(profile->imgHight());
  return item;
}
