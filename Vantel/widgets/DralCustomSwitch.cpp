/*
 * Keeps one flag, on_, and derives the slider's place and both label colours from it. Creation
 * sets the texts, flag and colours first and calls InitFrame last, because the labels take the
 * texts when they are built. A touch goes through setOn, which stores the state, recolours the
 * labels, then moves the slider and reports the change.
 */
#include "Vantel/widgets/DralCustomSwitch.h"

#include "Kestrum/base/qmxImagePrivate.h"
#include "platform/ui/Animation.h"

namespace {

using platform::Color;
using platform::Rect;

std::shared_ptr<platform::Label> makeLabel(const Rect& frame, const std::string& text) {
  auto label = platform::View::create<platform::Label>(frame);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setFont(platform::Font::boldSystemFont(13));
  label->setText(text);
  return label;
}

// A control 100 wide and 30 high gives (0, 0, 50, 30) for off and (50, 0, 50, 30) for on.
Rect sliderRect(bool on, double width, double height) {
  return on ? Rect(width / 2, 0, width / 2, height) : Rect(0, 0, width / 2, height);
}

}  // namespace

void DralCustomSwitch::init(const Rect& frame) {
  Control::init(frame);
  onText_ = "ON";
  offText_ = "OFF";
  on_ = false;
  setTextColor(Color::whiteColor());
  setSliderTextColor(Color::gray());
  InitFrame(bounds());
}

// Can be called again: existing views are only reframed. The first call adds background, slider
// and labels in that order, so the labels are drawn on top.
void DralCustomSwitch::InitFrame(const Rect& rect) {
  const double W = rect.width();
  const double H = rect.height();
  if (!imgViewBG_) {
    imgViewBG_ = View::create<platform::ImageView>();
    imgViewBG_->setImage(imageQmxNamed("DralSwitch-A.png"));
    addSubview(imgViewBG_);
  }
  imgViewBG_->setFrame(Rect(0, 0, W, H));
  setBackgroundColor(Color::clear());
  if (!imgSlider_) {
    imgSlider_ = View::create<platform::ImageView>();
    imgSlider_->setImage(imageQmxNamed("DralSwitch-B.png"));
    addSubview(imgSlider_);
  }
  imgSlider_->setFrame(sliderRect(on_, W, H));
  if (lblOn_) {
    lblOn_->setFrame(Rect(0, 0, W / 2, H));
  } else {
    lblOn_ = makeLabel(Rect(0, 0, W / 2, H), onText_);
    addSubview(lblOn_);
  }
  if (lblOff_) {
    lblOff_->setFrame(Rect(W / 2, 0, W / 2, H));
  } else {
    lblOff_ = makeLabel(Rect(W / 2, 0, W / 2, H), offText_);
    addSubview(lblOff_);
  }
  setSwitchTextColor();
}

void DralCustomSwitch::setOnText(const std::string& text) {
  if (lblOn_) lblOn_->setText(text);
}

void DralCustomSwitch::setOffText(const std::string& text) {
  if (lblOff_) lblOff_->setText(text);
}

void DralCustomSwitch::setTextColor(std::optional<Color> color) {
  textColor_ = std::move(color);
  if (textColor_) setSwitchTextColor();
}

void DralCustomSwitch::setSliderTextColor(std::optional<Color> color) {
  sliderTextColor_ = std::move(color);
  if (sliderTextColor_) setSwitchTextColor();
}

// When on, the slider covers the right half, where lblOff_ lies, so that label takes textColor_.
// Missing labels are skipped, which lets init set colours before InitFrame has built them.
void DralCustomSwitch::setSwitchTextColor() {
  const Color onSlider = textColor_.value_or(Color::whiteColor());
  const Color beside = sliderTextColor_.value_or(Color::gray());
  const auto& chosen = on_ ? lblOff_ : lblOn_;
  const auto& other = on_ ? lblOn_ : lblOff_;
  if (chosen) chosen->setTextColor(onSlider);
  if (other) other->setTextColor(beside);
}

void DralCustomSwitch::setOn(bool on, bool animated) {
  // Holds the switch alive to the end of the call, even if a ValueChanged handler drops the last
  // other reference.
  const std::shared_ptr<platform::View> keep = sharedView();
  on_ = on;
  setSwitchTextColor();
  const platform::Size size = frame().size;
  const Rect slider = sliderRect(on, size.width, size.height);
  if (!animated) {
    if (imgSlider_) imgSlider_->setFrame(slider);
    return;
  }
  const auto image = imgSlider_;
  platform::Animation::animate(kSlideDuration, [&] {
    if (image) image->setFrame(slider);
  });
  sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
}

void DralCustomSwitch::touchesBegan(const platform::Touches& touches) {
  // Every touch-down toggles; the control tracks nothing further.
  if (touches.empty() || !isEnabled()) return;
  // Goes through the virtual setOn, so a subclass's override sees touches too.
  setOn(!on_, true);
}
