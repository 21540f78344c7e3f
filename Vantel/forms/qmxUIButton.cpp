/*
 * Builds a composite push button from a property string and keeps its parts laid out. setProperty
 * throws the old sub-buttons away, creates a value button and sometimes an image button, applies
 * the keys, wires both to the same touch handlers and sets the frame last. setFrame leads to
 * layoutButtons, which places the sub-buttons according to image_, the title's measured width and
 * the picture's size. Touches land on the sub-buttons; their handlers mirror the highlight onto
 * the outer control, and a completed tap goes to the delegate, after its data check when
 * qmxcheckdate_ is set.
 */
#include "Vantel/forms/qmxUIButton.h"

#include <cmath>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"

namespace {

using platform::ButtonType;
using platform::ControlEvent;
using platform::ControlState;

constexpr auto nonEmpty = qmxPropertyNonEmpty;

// Used both to set the title's font and to measure the title in layoutButtons, so the two agree. A
// size of 0 or less means the global default size.
platform::Font titleFont(double size) {
  return platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
}

// An empty or unknown word falls through to System, which is how a missing "type" gets its button.
ButtonType typeOf(const std::string& word) {
  if (word == "custom") return ButtonType::Custom;
  if (word == "detaildisclosure") return ButtonType::DetailDisclosure;
  if (word == "infolight") return ButtonType::InfoLight;
  if (word == "infodark") return ButtonType::InfoDark;
  if (word == "contactadd") return ButtonType::ContactAdd;
  return ButtonType::System;
}

}  // namespace

std::shared_ptr<qmxUIButton> qmxUIButton::initWithProperty(std::string_view property) {
  return initWithProperty(property, 0);
}

// The cell width must be stored before setProperty runs, because the last step there passes it to
// the rect calculation.
std::shared_ptr<qmxUIButton> qmxUIButton::initWithProperty(std::string_view property, double cellWidth) {
  auto button = platform::View::create<qmxUIButton>();
  button->fCellWidth_ = cellWidth;
  button->setProperty(property);
  return button;
}

qmxUIButton::~qmxUIButton() {
  imagebtnname_.reset();
  tagcode_.reset();
  qmxdelegate_.reset();
}

void qmxUIButton::setProperty(std::string_view property) {
  // The sub-buttons leave the view tree before their pointers are dropped; otherwise the old ones
  // would stay in the view beneath the new ones.
  if (valuebtn_) valuebtn_->removeFromSuperview();
  if (imagebtn_) imagebtn_->removeFromSuperview();
  valuebtn_.reset();
  imagebtn_.reset();
  image_ = 0;
  fontsize_ = 0;
  qmxcheckdate_ = false;
  imagebtnname_.reset();
  tagcode_.reset();
  std::string rect = ",,,";

  if (!property.empty()) {
    platform::Dictionary dict;
    setqmxProperty(dict, property);
    if (const std::string* v = nonEmpty(dict, "tag")) tagcode_ = *v;
    if (const std::string* v = nonEmpty(dict, "rect")) rect = *v;
    const std::string* type = nonEmpty(dict, "type");
    if (type && *type == "imagebutton") {
      valuebtn_ = platform::Button::buttonWithType(ButtonType::Custom);
      addSubview(valuebtn_);
      imagebtn_ = platform::Button::buttonWithType(ButtonType::Custom);
      addSubview(imagebtn_);
      // A provisional side: any non-zero value tells the "backimage" step below that an image
      // button exists. The real side is settled once "imagealignment" is read.
      image_ = 2;
    } else {
      valuebtn_ = platform::Button::buttonWithType(typeOf(type ? *type : std::string()));
      addSubview(valuebtn_);
    }
    if (const std::string* v = nonEmpty(dict, "valueimage"); v && imagebtn_) {
      // Records the name as well as setting the picture, since layoutButtons looks the image up by
      // this name to learn its size.
      setImagebtnname(*v);
      setQmxImage(*imagebtn_, imageQmxNamed(*v));
    }
    if (const std::string* v = nonEmpty(dict, "title")) setQmxTitle(*valuebtn_, *v);
    if (const std::string* v = nonEmpty(dict, "cornerradius")) valuebtn_->layer().setCornerRadius(platform::doubleValue(*v));
    if (const std::string* v = nonEmpty(dict, "backgroundcolor")) valuebtn_->setBackgroundColor(colorWithQmxRGBStr(*v));
    if (const std::string* v = nonEmpty(dict, "textalignment")) {
      const bool right = *v == "right";
      const bool center = *v == "center";
      valuebtn_->setContentHorizontalAlignment(right    ? platform::ContentHorizontalAlignment::Right
                                               : center ? platform::ContentHorizontalAlignment::Center
                                                        : platform::ContentHorizontalAlignment::Left);
      valuebtn_->titleLabel()->setTextAlignment(right    ? platform::TextAlignment::Right
                                                : center ? platform::TextAlignment::Center
                                                         : platform::TextAlignment::Left);
    }
    // The raw number is kept, 0 when the key is absent, and titleFont turns it into a usable size
    // here and again when measuring.
    if (const std::string* v = nonEmpty(dict, "font")) fontsize_ = platform::doubleValue(*v);
    valuebtn_->setFont(titleFont(fontsize_));
    if (const std::string* v = nonEmpty(dict, "enabled")) setEnabled(platform::intValue(*v) != 0);
    if (const std::string* v = nonEmpty(dict, "checkdata")) qmxcheckdate_ = platform::intValue(*v) != 0;
    if (const std::string* v = nonEmpty(dict, "textcolor")) {
      setQmxTitleColor(*this, colorWithQmxRGBStr(*v));
    }
    // With an image button the picture goes on the outer control, so it lies behind both
    // sub-buttons; without one it goes on the value button, which covers the whole control.
    if (const std::string* v = nonEmpty(dict, "backimage")) {
      if (image_ == 0) setQmxBackgroundImage(*valuebtn_, imageQmxNamed(*v));
      else setQmxBackgroundImage(*this, imageQmxNamed(*v));
    } else {
      if (const std::string* v = nonEmpty(dict, "radius")) {
        layer().setCornerRadius(platform::doubleValue(*v));
        // Runs after "cornerradius", so "radius" wins on the value button when both are given and
        // there is no "backimage".
        valuebtn_->layer().setCornerRadius(platform::doubleValue(*v));
      }
      if (const std::string* v = nonEmpty(dict, "backcolor")) {
        if (image_ == 0) valuebtn_->setBackgroundColor(colorWithQmxRGBStr(*v));
        else setBackgroundColor(colorWithQmxRGBStr(*v));
      }
    }
    if (const std::string* v = nonEmpty(dict, "image")) setQmxImage(*valuebtn_, imageQmxNamed(*v));
    if (imagebtn_) {
      const std::string* side = nonEmpty(dict, "imagealignment");
      image_ = !side || *side == "left" ? 1 : 2;
    }
    const std::string* height = nonEmpty(dict, "height");
    nHeight_ = height ? platform::intValue(*height) : 30;
    if (const std::string* v = nonEmpty(dict, "showstouchwhenhighlighted"); v && platform::intValue(*v) > 0) {
      setAttachedValue("showsTouchWhenHighlighted", platform::Value(true));
      setShowsTouchWhenHighlighted(true);
    }
  }
  // Reached with an empty property string: a plain value button is still made, so the code below
  // can rely on one.
  if (!valuebtn_) {
    valuebtn_ = platform::Button::buttonWithType(ButtonType::System);
    addSubview(valuebtn_);
  }
  // The touch lands on the inner value button, so it glows as the control does.
  if (showsTouchWhenHighlighted()) valuebtn_->setShowsTouchWhenHighlighted(true);
  valuebtn_->titleLabel()->setAdjustsFontSizeToFitWidth(true);

  auto self = sharedAs<qmxUIButton>();
  // Both sub-buttons get identical actions, so a tap on the picture acts like a tap on the title.
  // Dragging outside or a cancelled touch only clears the highlight; only a release inside counts
  // as a click.
  for (const auto& button : {imagebtn_, valuebtn_}) {
    if (!button) continue;
    button->addTarget(self, [](platform::Object& t, platform::Control& s) { static_cast<qmxUIButton&>(t).OnClickBtnDown(s); },
                      ControlEvent::TouchDown);
    button->addTarget(self, [](platform::Object& t, platform::Control& s) { static_cast<qmxUIButton&>(t).OnClickBtnUp(s); },
                      ControlEvent::TouchDragOutside | ControlEvent::TouchCancel);
    button->addTarget(self, [](platform::Object& t, platform::Control& s) { static_cast<qmxUIButton&>(t).OnClickBtn(s); },
                      ControlEvent::TouchUpInside);
  }

  const bool pad = platform::Environment::current().isPad();
  const double width = platform::Environment::current().screenBounds().width() - 30;
  // Must stay last: setFrame lays out at once and needs the title, font, image name and side
  // already in place.
  setFrame(CGRectMakeqmxNSString(rect, 10, pad ? 2 : 7, width, nHeight_, fCellWidth_, pad ? 35 : 44));
}

void qmxUIButton::setFrame(const platform::Rect& frame) {
  // The base call comes first because layoutButtons reads the new bounds.
  Button::setFrame(frame);
  layoutButtons();
}

void qmxUIButton::layoutButtons() {
  const double W = bounds().width();
  const double H = bounds().height();
  if (image_ == 0) {
    if (valuebtn_) valuebtn_->setFrame(bounds());
    return;
  }
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(W > 0) || !valuebtn_ || !imagebtn_) return;
  const platform::Size title = platform::TextMeasurer::current()->sizeOfLine(
      valuebtn_->titleForState(ControlState::Normal), titleFont(fontsize_));
  platform::Size picture{0, 0};
  if (imagebtnname_ && !imagebtnname_->empty())
    if (auto img = imageQmxNamed(*imagebtnname_)) picture = img->size();
  // Centres the picture vertically. One taller than the control is scaled down in proportion: with
  // H 30 and a 60 x 60 picture, top is -15, the scale 0.5, and the result 30 x 30 at top 0.
  double top = (H - picture.height) / 2;
  if (top < 0 && picture.height > 0) {
    const double scale = H / picture.height;
    picture.width *= scale;
    picture.height *= scale;
    top = 0;
  }
  double content = std::trunc(title.width + picture.width);
  if (content < 1) content = std::trunc(W);
  const bool fits = W >= content;
  // A quarter of the spare width is the outer margin beside the picture. With W 200, a title of 80
  // and a picture of 20, content is 100 and m is 25: on the right the value button takes 0 to 155
  // and the picture 155 to 175; on the left the picture takes 25 to 45 and the value button the
  // rest. When the content doesn't fit, m is negative and goes unused.
  const double m = (W - content) / 4;
  if (image_ == 2) {
    valuebtn_->setFrame(platform::Rect(0, 0, fits ? W - picture.width - m : W - picture.width, H));
    const platform::Rect v = valuebtn_->frame();
    imagebtn_->setFrame(platform::Rect(v.minX() + v.width(), top, picture.width, picture.height));
  } else {
    imagebtn_->setFrame(platform::Rect(fits ? m : 0, top, picture.width, picture.height));
    const platform::Rect i = imagebtn_->frame();
    valuebtn_->setFrame(platform::Rect(i.minX() + i.width(), 0, fits ? W - picture.width - m : W - picture.width, H));
  }
}

// Only forwards the text; positions that depend on the title's width are computed in
// layoutButtons, at the next setFrame.
void qmxUIButton::setTitle(std::string title, ControlState state) {
  if (valuebtn_) valuebtn_->setTitle(std::move(title), state);
}

std::string qmxUIButton::titleForState(ControlState state) const {
  return valuebtn_ ? valuebtn_->titleForState(state) : std::string();
}

void qmxUIButton::setTitleColor(const platform::Color& color, ControlState state) {
  if (valuebtn_) valuebtn_->setTitleColor(color, state);
}

void qmxUIButton::setBackgroundColor(std::optional<platform::Color> color) {
  if (valuebtn_) valuebtn_->setBackgroundColor(std::move(color));
  else View::setBackgroundColor(std::move(color));
}

void qmxUIButton::setBackgroundImage(std::shared_ptr<const platform::Image> image, ControlState state) {
  (void)state;
  if (image_ == 0 && valuebtn_) valuebtn_->setBackgroundImage(std::move(image), ControlState::Normal);
  else Button::setBackgroundImage(std::move(image), ControlState::Normal);
}

void qmxUIButton::setImagebtnname(std::optional<std::string> name) {
  imagebtnname_ = std::move(name);
  if (imagebtn_) imagebtn_->setBackgroundImage(imageQmxNamed(imagebtnname_.value_or("")), ControlState::Normal);
}

void qmxUIButton::OnClickBtnDown(platform::Control& sender) {
  (void)sender;
  setHighlighted(true);
}

void qmxUIButton::OnClickBtnUp(platform::Control& sender) {
  (void)sender;
  setHighlighted(false);
}

void qmxUIButton::OnClickBtn(platform::Control& sender) {
  (void)sender;
  // The delegate may drop the last reference to this button while it answers.
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  // Cleared before the delegate is asked, so the button doesn't stay lit during a check or when
  // the click is dropped.
  setHighlighted(false);
  auto delegate = qmxdelegate();
  if (!delegate) return;
  if (qmxcheckdate_) {
    const std::optional<bool> passed = delegate->OnCheckData(*this);
    // Only an explicit false stops the click; an empty answer, meaning no verdict, lets it through
    // like true.
    if (passed && !*passed) return;
  }
  delegate->OnButtonClick(*this);
}
