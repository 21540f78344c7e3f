/*
 * Stores titles, title colours, images and background images in maps keyed by state bits, and
 * shows the current state's values through a label and an image view. The setters for these values
 * and each state change lead to updateContent, which copies title, colour and image into the two
 * subviews and asks for layout and redraw. layoutSubviews then works from what the subviews hold,
 * while drawRect looks the background image up when it draws. init creates the subviews, so it has
 * to run before anything that touches them.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/Context.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

// The whole bit combination is one key: a value set for just one bit of a combined state is not
// found, and Normal's is used. The pointer leads into the map, so callers copy the value at once.
template <typename T>
const T* lookup(const std::map<unsigned, T>& values, ControlState state) {
  // A stored empty title or null image counts as found, so it blanks that state instead of falling
  // back to Normal.
  if (auto it = values.find(static_cast<unsigned>(state)); it != values.end()) return &it->second;
  if (auto it = values.find(static_cast<unsigned>(ControlState::Normal)); it != values.end()) return &it->second;
  return nullptr;
}

// Places content of `size` in `area` by the alignments; Fill takes the whole length.
Rect place(Size size, const Rect& area, ContentHorizontalAlignment h, ContentVerticalAlignment v) {
  // Starting at the area's origin already settles Left and Top. For a width of 40 in an area from
  // x 10 to 110, Center gives 60 - 20 = 40 and Right gives 110 - 40 = 70.
  Rect r(area.origin, size);
  switch (h) {
    case ContentHorizontalAlignment::Center: r.origin.x = area.midX() - size.width / 2; break;
    case ContentHorizontalAlignment::Left: break;
    case ContentHorizontalAlignment::Right: r.origin.x = area.maxX() - size.width; break;
    case ContentHorizontalAlignment::Fill: r.size.width = area.size.width; break;
  }
  switch (v) {
    case ContentVerticalAlignment::Center: r.origin.y = area.midY() - size.height / 2; break;
    case ContentVerticalAlignment::Top: break;
    case ContentVerticalAlignment::Bottom: r.origin.y = area.maxY() - size.height; break;
    case ContentVerticalAlignment::Fill: r.size.height = area.size.height; break;
  }
  return r;
}

}  // namespace

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return View::create<Button>(Rect{}, type); }

// The subviews exist before Control::init runs because layoutSubviews and stateDidChange use them
// without a null check.
void Button::init(const Rect& frame) {
  titleLabel_ = View::create<Label>();
  titleLabel_->setFont(Font::systemFont(15));
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  imageView_ = View::create<ImageView>();
  imageView_->setContentMode(ContentMode::Center);
  // Written straight into the map, since setTitleColor is virtual and would enter a subclass's
  // override in the middle of init.
  titleColors_[static_cast<unsigned>(ControlState::Normal)] =
      type_ == ButtonType::Custom ? Color::whiteColor() : Color(0, 122.0 / 255, 1);
  Control::init(frame);
  addSubview(imageView_);
  addSubview(titleLabel_);
  updateContent();
}

template <typename T>
void Button::setForState(std::map<unsigned, T>& values, T value, ControlState state) {
  values[static_cast<unsigned>(state)] = std::move(value);
  // Refreshes whichever state was set, because a Normal value may be what the current state falls
  // back to.
  updateContent();
}

void Button::setTitle(std::string title, ControlState state) { setForState(titles_, std::move(title), state); }

std::string Button::titleForState(ControlState state) const { return ownTitle(state); }

std::string Button::ownTitle(ControlState state) const {
  const std::string* t = lookup(titles_, state);
  return t ? *t : std::string();
}

void Button::setTitleColor(const Color& color, ControlState state) { setForState(titleColors_, color, state); }

Color Button::titleColorForState(ControlState state) const {
  const Color* c = lookup(titleColors_, state);
  return c ? *c : Color::whiteColor();
}

void Button::setImage(std::shared_ptr<const Image> image, ControlState state) {
  setForState(images_, std::move(image), state);
}

std::shared_ptr<const Image> Button::imageForState(ControlState state) const {
  const auto* i = lookup(images_, state);
  return i ? *i : nullptr;
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, ControlState state) {
  setForState(backgroundImages_, std::move(image), state);
}

std::shared_ptr<const Image> Button::backgroundImageForState(ControlState state) const {
  const auto* i = lookup(backgroundImages_, state);
  return i ? *i : nullptr;
}

void Button::setFont(const Font& font) {
  if (font == titleLabel_->font()) return;
  titleLabel_->setFont(font);
  setNeedsLayout();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  if (insets == contentInsets_) return;
  contentInsets_ = insets;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  if (insets == titleInsets_) return;
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  if (insets == imageInsets_) return;
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::stateDidChange() { updateContent(); }

void Button::updateContent() {
  // Uses ownTitle because titleForState may be overridden to answer with another view's title.
  const std::string title = ownTitle(state());
  titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(title.empty());
  const std::shared_ptr<const Image> image = currentImage();
  imageView_->setImage(image);
  imageView_->setHidden(!image);
  setNeedsLayout();
  // The button draws its background image itself, so updating the subviews would not bring a new
  // one to the screen.
  setNeedsDisplay();
}

// Measures the text the label holds, so the result is as fresh as the last updateContent.
Size Button::titleSize() const {
  const std::string& title = titleLabel_->text();
  return title.empty() ? Size{} : TextMeasurer::current()->sizeOfLine(title, titleLabel_->font());
}

void Button::layoutSubviews() {
  const Rect content = bounds().inset(contentInsets_);
  if (content.isNull()) return;
  const std::shared_ptr<const Image> image = imageView_->image();
  const Size imageSize = image ? image->size() : Size{};
  Size text = titleSize();
  // The image keeps its size and the title gives way: in 100 points, an image of 30 cuts a title
  // of 90 to 70, and an image of 120 leaves it 0.
  text.width = std::min(text.width, std::max(0.0, content.size.width - imageSize.width));
  text.height = std::min(text.height, content.size.height);

  // Image and title form one block, image first, placed by the alignments in the
  // content area less the part's own insets (so an inset moves a centred part by half).
  const auto h = contentHorizontalAlignment();
  const auto v = contentVerticalAlignment();
  const Size block{imageSize.width + text.width, std::max(imageSize.height, text.height)};
  // Places the whole block once per part, so each part's insets move that part alone. With content
  // 100 wide, image 20 and title 40, the centred block starts at 20; a left title inset of 10
  // starts the title's block at 25, and the image stays at 20.
  const auto blockIn = [&](const EdgeInsets& insets) {
    Rect area = content.inset(insets);
    // Insets that use up the content area collapse it to a point at the centre, so the block still
    // gets a finite position.
    if (area.isNull()) area = Rect(content.midX(), content.midY(), 0, 0);
    Rect r = place(block, area, h == ContentHorizontalAlignment::Fill ? ContentHorizontalAlignment::Left : h, v);
    if (h == ContentHorizontalAlignment::Fill) r.size.width = area.size.width;
    return r;
  };
  const Rect imageBlock = blockIn(imageInsets_);
  const Rect titleBlock = blockIn(titleInsets_);
  // The strip is exactly as wide as the image, so horizontal Fill never widens it; vertical Fill
  // does stretch its height.
  imageView_->setFrame(place(imageSize, Rect(imageBlock.origin, Size{imageSize.width, imageBlock.size.height}),
                             ContentHorizontalAlignment::Left, v));
  // Skips the image's width from the title's own block, not from the image's frame, so image
  // insets do not push the title.
  const Rect titleArea(titleBlock.minX() + imageSize.width, titleBlock.minY(),
                       std::max(0.0, titleBlock.size.width - imageSize.width), titleBlock.size.height);
  titleLabel_->setFrame(place(text, titleArea,
                              h == ContentHorizontalAlignment::Fill ? ContentHorizontalAlignment::Fill
                                                                    : ContentHorizontalAlignment::Left,
                              v));
}

// The offered size is ignored, and title and image insets add nothing. An image of 20 x 20, a
// title of 40 x 18 and content insets of 5 on each side give 70 x 30.
Size Button::sizeThatFits(Size size) const {
  (void)size;
  const std::shared_ptr<const Image> image = currentImage();
  const Size imageSize = image ? image->size() : Size{};
  const Size text = titleSize();
  return {imageSize.width + text.width + contentInsets_.left + contentInsets_.right,
          std::max(imageSize.height, text.height) + contentInsets_.top + contentInsets_.bottom};
}

void Button::setShowsTouchWhenHighlighted(bool on) {
  if (on == showsTouch_) return;
  showsTouch_ = on;
  setNeedsDisplay();
}

void Button::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  // Takes the full bounds, so content insets do not shrink the background.
  if (auto background = currentBackgroundImage()) drawImage(context, *background, bounds());
}

void Button::drawOverSubviews(Context& context, const Rect& rect) const {
  (void)rect;
  if (!drawsOverSubviews()) return;
  // Rings of faint white, each smaller one over the last, read as one glow that is
  // brightest in the middle. Over the picture, not under it: an icon fills its button
  // and would hide the glow.
  const Point c{bounds().midX(), bounds().midY()};
  // The radii are 20, 13 and 7. Each layer lets 78% through, so the white covers about 22%, 39%
  // and 53% from the outer ring to the middle. A corner radius of half the side makes each square
  // a circle.
  for (double r : {kTouchGlowRadius, kTouchGlowRadius * 0.65, kTouchGlowRadius * 0.35})
    context.fillRect(Rect(c.x - r, c.y - r, 2 * r, 2 * r), Color::white(1, 0.22), r);
}

}  // namespace platform
