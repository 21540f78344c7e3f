/*
 * Builds a row's image view and labels once for its style, then places them again from the cell's
 * bounds at each layout. Setters that change the geometry ask for a new layout, and those that
 * touch the selection go through updateSelectionBackground, the one place that puts the grey or
 * given view behind the content. The separator is drawn by the cell itself, not by a subview.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/ui/Context.h"

namespace platform {

namespace {

constexpr double kMargin = 15;
// Room to the right of the accessory view.
constexpr double kAccessoryMargin = 10;

}  // namespace

std::shared_ptr<TableViewCell> TableViewCell::cell(TableViewCellStyle style, std::string reuseIdentifier) {
  return View::create<TableViewCell>(Rect(0, 0, 320, 44), style, std::move(reuseIdentifier));
}

// style_ is read here, so the constructor has to set it. With the Default style detailTextLabel_
// stays null, and the layout relies on that by touching it only in the other cases.
void TableViewCell::init(const Rect& frame) {
  View::init(frame);
  setBackgroundColor(Color::whiteColor());
  contentView_ = View::create(bounds());
  imageView_ = View::create<ImageView>();
  imageView_->setContentMode(ContentMode::Center);
  textLabel_ = View::create<Label>();
  textLabel_->setFont(Font::systemFont(17));
  contentView_->addSubview(imageView_);
  contentView_->addSubview(textLabel_);
  if (style_ != TableViewCellStyle::Default) {
    detailTextLabel_ = View::create<Label>();
    const bool subtitle = style_ == TableViewCellStyle::Subtitle;
    detailTextLabel_->setFont(Font::systemFont(subtitle ? 12 : 17));
    detailTextLabel_->setTextColor(subtitle ? Color::black() : Color::gray());
    if (style_ == TableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(TextAlignment::Right);
    contentView_->addSubview(detailTextLabel_);
  }
  addSubview(contentView_);
}

void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  if (accessoryView_) {
    const Rect a = accessoryView_->frame();
    // Example for a 320 wide cell with a 20 wide accessory: x is 320 - 10 - 20 = 290, which is
    // both the accessory's left edge and the width left to the content view.
    const double x = std::max(0.0, b.width() - kAccessoryMargin - a.width());
    accessoryView_->setFrame(Rect(x, (b.height() - a.height()) / 2, a.width(), a.height()));
    b.size.width = x;
  }
  contentView_->setFrame(b);
  b = contentView_->bounds();
  // The running left edge. Two levels of 10 points start it at 35; a 30 wide image moves it on to
  // 80, and a content view 290 wide then leaves the text 290 - 80 - 15 = 195.
  double x = kMargin + static_cast<double>(indentationLevel_) * indentationWidth_;
  if (imageView_->image()) {
    const Size s = imageView_->image()->size();
    imageView_->setFrame(Rect(x, (b.height() - s.height) / 2, s.width, s.height));
    x += s.width + kMargin;
  } else {
    imageView_->setFrame(Rect(x, 0, 0, 0));
  }
  const double width = std::max(0.0, b.width() - x - kMargin);
  switch (style_) {
    case TableViewCellStyle::Default: textLabel_->setFrame(Rect(x, 0, width, b.height())); break;
    case TableViewCellStyle::Subtitle:
      // The two boxes overlap a little: in a 44 high row the text takes 0 to 26.4 and the detail
      // 24.2 to 41.8.
      textLabel_->setFrame(Rect(x, 0, width, b.height() * 0.6));
      detailTextLabel_->setFrame(Rect(x, b.height() * 0.55, width, b.height() * 0.4));
      break;
    case TableViewCellStyle::Value1:
      textLabel_->setFrame(Rect(x, 0, width / 2, b.height()));
      detailTextLabel_->setFrame(Rect(x + width / 2, 0, width / 2, b.height()));
      break;
    case TableViewCellStyle::Value2:
      textLabel_->setFrame(Rect(x, 0, width * 0.3, b.height()));
      detailTextLabel_->setFrame(Rect(x + width * 0.3 + 6, 0, width * 0.7 - 6, b.height()));
      break;
  }
}

void TableViewCell::setSelected(bool selected, bool animated) {
  (void)animated;
  if (selected == selected_) return;
  selected_ = selected;
  updateSelectionBackground();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  (void)animated;
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  updateSelectionBackground();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  if (style == selectionStyle_) return;
  selectionStyle_ = style;
  updateSelectionBackground();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (view == selectedBackgroundView_) return;
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  // A cell already selected or highlighted shows the new view at once; after null the grey one is
  // made instead.
  updateSelectionBackground();
}

void TableViewCell::updateSelectionBackground() {
  const bool show = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (!show) {
    // The view is taken out but kept for the next selection. The parent check leaves it alone if
    // it has meanwhile moved to another view.
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
      selectedBackgroundView_->removeFromSuperview();
    return;
  }
  if (!selectedBackgroundView_) {
    selectedBackgroundView_ = View::create(bounds());
    selectedBackgroundView_->setBackgroundColor(Color::white(0.85));
  }
  selectedBackgroundView_->setFrame(bounds());
  // Index 0 puts it below the content view and the accessory.
  insertSubview(selectedBackgroundView_, 0);
}

void TableViewCell::setIndentationLevel(int64_t level) {
  if (level == indentationLevel_) return;
  indentationLevel_ = level;
  setNeedsLayout();
}

void TableViewCell::setIndentationWidth(double width) {
  if (width == indentationWidth_) return;
  indentationWidth_ = width;
  setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (view == accessoryView_) return;
  if (accessoryView_ && accessoryView_->superview().get() == this) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setSeparatorColor(std::optional<Color> color) {
  if (color == separatorColor_) return;
  separatorColor_ = std::move(color);
  setNeedsDisplay();
}

void TableViewCell::prepareForReuse() {
  // Only these two states are reset; text, image, accessory view and indentation keep the previous
  // row's values until they are set again.
  setSelected(false);
  setHighlighted(false);
}

void TableViewCell::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  if (!separatorColor_) return;
  const Rect b = bounds();
  context.fillRect(Rect(kMargin, b.height() - 0.5, std::max(0.0, b.width() - kMargin), 0.5), *separatorColor_);
}

}  // namespace platform
