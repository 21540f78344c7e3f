/*
 * Lays out and drives a choice between two words on top of the state kept by DralCustomSwitch.
 * InitFrame makes the labels and the separator when they are missing and otherwise only moves
 * them. The end of a touch is tested against the label frames, and a change goes through setOn,
 * which stores the state, restyles and then sends ValueChanged. Touches and setMiddleSeperator
 * have no effect until the labels exist.
 */
#include "Vantel/widgets/qmxUISegment.h"

#include <algorithm>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"

namespace {

using platform::Color;
using platform::Rect;

constexpr const char* kSeperatorImage = "qmxTitleSepLine";

std::shared_ptr<platform::Label> makeLabel(const Rect& frame, const std::string& text, platform::TextAlignment align) {
  auto label = platform::View::create<platform::Label>(frame);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(align);
  label->setText(text);
  return label;
}

platform::Font wordFont(double size) { return platform::Font::named(g_nsFontName.get(), size); }

}  // namespace

void qmxUISegment::init(const Rect& frame) {
  DralCustomSwitch::init(frame);
  setTextColor(Color::whiteColor());
  setSliderTextColor(Color::whiteColor());
}

// The separator is found by tag and type rather than kept in a field, which lets InitFrame and
// setMiddleSeperator share one view instead of each adding its own.
std::shared_ptr<platform::ImageView> qmxUISegment::seperatorView() const {
  // Among the subviews only: the segment itself may carry any tag.
  for (const auto& view : subviews())
    if (view->tag() == kSeperatorTag)
      if (auto image = std::dynamic_pointer_cast<platform::ImageView>(view)) return image;
  return nullptr;
}

// For a width of 200 the left label covers 0 to 94, the separator starts at 105 and the right
// label at 119.
void qmxUISegment::InitFrame(const Rect& rect) {
  const double W = rect.width();
  const double H = std::max(0.0, rect.height());
  const double y0 = rect.minY();
  setBackgroundColor(Color::clear());

  const Rect left(0, y0, std::max(0.0, W / 2 - 6), H);
  if (lblOn()) {
    lblOn()->setFrame(left);
  } else {
    auto label = makeLabel(left, onText(), platform::TextAlignment::Right);
    addSubview(label);
    setLblOn(label);
  }

  if (auto image = imageQmxNamed(kSeperatorImage); image && image->size().width > 0) {
    const platform::Size size = image->size();
    const Rect line(W / 2 + 5, y0 + (H - size.height) / 2, size.width, size.height);
    if (auto view = seperatorView()) {
      // Only the frame changes here, and it takes the default image's size; call
      // setMiddleSeperator after InitFrame when another image is used.
      view->setFrame(line);
    } else {
      auto created = View::create<platform::ImageView>(line);
      created->setImage(image);
      created->setTag(kSeperatorTag);
      addSubview(created);
    }
  }

  const Rect right(W / 2 + 19, y0, std::max(0.0, W / 2 - 18), H);
  if (lblOff()) {
    lblOff()->setFrame(right);
  } else {
    auto label = makeLabel(right, offText(), platform::TextAlignment::Left);
    addSubview(label);
    setLblOff(label);
  }
  // Runs last because labels made above have no font or colour of their own yet.
  setTextColor();
}

// The left word, lblOn, is the chosen one while on() is false; true chooses lblOff.
void qmxUISegment::setTextColor() {
  const auto& chosen = on() ? lblOff() : lblOn();
  const auto& other = on() ? lblOn() : lblOff();
  if (chosen) {
    chosen->setTextColor(textColor().value_or(Color::whiteColor()));
    chosen->setFont(wordFont(kChosenFontSize));
  }
  if (other) {
    other->setTextColor(sliderTextColor().value_or(Color::lightText()));
    other->setFont(wordFont(kOtherFontSize));
  }
}

void qmxUISegment::setOn(bool on, bool animated) {
  (void)animated;
  // A ValueChanged listener may release the segment, so it is held until the event has been sent.
  const std::shared_ptr<platform::View> keep = sharedView();
  // Stored first, since the styling reads on() and listeners should find the new state.
  storeOn(on);
  setTextColor();
  sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
}

void qmxUISegment::setMiddleSeperator(std::shared_ptr<const platform::Image> image) {
  if (!image) image = imageQmxNamed(kSeperatorImage);
  if (!image || image->size().width <= 0 || !lblOn()) return;
  const Rect label = lblOn()->frame();
  const platform::Size size = image->size();
  // The left label's font depends on the current choice, so the separator's height can too. A line
  // height of 24 and an image 16 high give a separator 24 high, 10 below the top of a label 44
  // high.
  const double lineHeight = lblOn()->font().lineHeight();
  const double x = label.maxX() + 12;
  const Rect line = lineHeight > size.height
                        ? Rect(x, label.minY() + (label.height() - lineHeight) / 2, size.width, lineHeight)
                        : Rect(x, label.minY() + (label.height() - size.height) / 2, size.width, size.height);
  if (auto view = seperatorView()) {
    view->setImage(image);
    view->setFrame(line);
    return;
  }
  auto created = View::create<platform::ImageView>(line);
  created->setImage(image);
  created->setTag(kSeperatorTag);
  addSubview(created);
}

void qmxUISegment::touchesBegan(const platform::Touches& touches) {
  // A touch chooses where it ends, not where it starts.
  (void)touches;
}

void qmxUISegment::touchesEnded(const platform::Touches& touches) {
  if (touches.empty() || !isEnabled()) return;
  const platform::Point p = touches.front().locationIn(this);
  if (lblOn() && lblOn()->frame().contains(p)) {
    // setOn sends ValueChanged even for an unchanged state, so this check is what keeps a touch on
    // the chosen word silent.
    if (on()) setOn(false);
  } else if (lblOff() && lblOff()->frame().contains(p)) {
    if (!on()) setOn(true);
  }
}
