/*
 * Builds a check box from a property text and keeps its box, its caption and its own selected flag
 * in step. Properties reset the fields, create the two child controls on first use, read the keys,
 * and then set the state and the frame, in that order, because the captions and the box side must
 * be known by then. Taps end in checkboxButton, which goes through setSelected; there the flags,
 * the caption, the event and the delegate call follow one another. Layout hangs on setFrame, which
 * calls layoutBox.
 */
#include "Vantel/forms/qmxUICheckButton.h"

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Environment.h"

namespace {

using platform::ControlState;

constexpr auto nonEmpty = qmxPropertyNonEmpty;

constexpr auto present = qmxPropertyText;

constexpr const char* kBoxImage = "qmxcheckbox.png";

}  // namespace

std::shared_ptr<qmxUICheckButton> qmxUICheckButton::initWithProperty(std::string_view property) {
  auto box = platform::View::create<qmxUICheckButton>();
  box->setProperty(property);
  return box;
}

qmxUICheckButton::~qmxUICheckButton() {
  tagcode_.reset();
  qmxdelegate_.reset();
}

// Can be called again on a live control: the children and their targets are made once, the fields
// above are reset, and the new text is read over them. The delegate hears of the starting state
// too, since setSelected reports without comparing old and new.
void qmxUICheckButton::setProperty(std::string_view property) {
  checkleft_ = true;
  yestitle_ = std::string();
  notitle_ = std::string();
  messageinfo_.clear();
  qmxcheckdate_ = false;
  tagcode_.reset();
  bool state = false;

  // The box and the surrounding button share one action. Creating the box inside this test also
  // keeps the targets from being added twice, which would toggle the state twice for one tap.
  if (!checkbtn_) {
    checkbtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
    auto self = sharedAs<qmxUICheckButton>();
    const auto tap = [](platform::Object& t, platform::Control& s) { static_cast<qmxUICheckButton&>(t).checkboxButton(s); };
    checkbtn_->addTarget(self, tap, platform::ControlEvent::TouchUpInside);
    addTarget(self, tap, platform::ControlEvent::TouchUpInside);
    addSubview(checkbtn_);
  }
  if (!infolab_) {
    infolab_ = platform::View::create<platform::Label>();
    infolab_->setBackgroundColor(platform::Color::clear());
    infolab_->setTextColor(qmxThemeTextColorLabel());
    // Taps on the caption belong to the control.
    infolab_->setUserInteractionEnabled(false);
    addSubview(infolab_);
  }
  std::string rect = ",,,";

  if (!property.empty()) {
    platform::Dictionary dict;
    setqmxProperty(dict, property);
    if (const std::string* v = nonEmpty(dict, "tag")) tagcode_ = *v;
    if (const std::string* v = nonEmpty(dict, "rect")) rect = *v;
    if (const std::string* v = present(dict, "type")) {
      if (*v == "right") checkleft_ = false;
      else if (v->empty() || *v == "left") checkleft_ = true;
    }
    if (!nonEmpty(dict, "image")) {
      setCheckButtonImage(imageQmxNamed(kBoxImage), ControlState::Normal);
      setCheckButtonImage(imageQmxNamed("qmxcheckbox-pressed.png"), ControlState::Highlighted);
      setCheckButtonImage(imageQmxNamed("qmxcheckbox-checked.png"), ControlState::Selected);
    }
    // An empty "notitle" still wins over "title", because present accepts empty values. With
    // neither key the caption has no value and is shown as empty text.
    if (const std::string* v = present(dict, "notitle")) notitle_ = *v;
    else if (const std::string* t = present(dict, "title")) notitle_ = *t;
    else notitle_.reset();
    // Must follow the unchecked caption, which it copies when its own key is absent: "title" alone
    // gives the same words in both states.
    if (const std::string* v = present(dict, "yestitle")) yestitle_ = *v;
    else yestitle_ = notitle_;
    if (const std::string* v = nonEmpty(dict, "text")) state = platform::intValue(*v) != 0;
    if (const std::string* v = nonEmpty(dict, "textalignment")) {
      infolab_->setTextAlignment(*v == "right"    ? platform::TextAlignment::Right
                                 : *v == "center" ? platform::TextAlignment::Center
                                                  : platform::TextAlignment::Left);
    }
    double size = 0;
    if (const std::string* v = nonEmpty(dict, "font")) size = platform::doubleValue(*v);
    if (const std::string* v = nonEmpty(dict, "enabled")) setEnabled(platform::intValue(*v) != 0);
    if (const std::string* v = nonEmpty(dict, "checkdata")) qmxcheckdate_ = platform::intValue(*v) != 0;
    if (const std::string* v = nonEmpty(dict, "textcolor")) infolab_->setTextColor(colorWithQmxRGBStr(*v));
    if (const std::string* v = present(dict, "messageinfo")) messageinfo_ = *v;
    infolab_->setFont(platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load()));
  }

  setSelected(state);
  infolab_->setText((state ? yestitle_ : notitle_).value_or(""));

  const bool pad = platform::Environment::current().isPad();
  const double width = platform::Environment::current().screenBounds().width() - 30;
  setFrame(CGRectMakeqmxNSString(rect, 10, pad ? 2 : 7, width, 30, width, pad ? 35 : 44));
}

void qmxUICheckButton::setFrame(const platform::Rect& frame) {
  Button::setFrame(frame);
  layoutBox();
}

// Places box and caption side by side with a gap of 3, the box centred vertically at its image's
// size. For 200 by 30 and a 20 by 20 image, the left form puts the box at x 0, y 5 and the caption
// from 23, 177 wide. Returns early while either child is missing, as setFrame may run before
// setProperty.
void qmxUICheckButton::layoutBox() {
  if (!checkbtn_ || !infolab_) return;
  const double W = bounds().width();
  const double H = bounds().height();
  platform::Size box{0, 0};
  if (auto image = imageQmxNamed(kBoxImage)) box = image->size();
  const double top = (H - box.height) / 2;
  if (checkleft_) {
    checkbtn_->setFrame(platform::Rect(0, top, box.width, box.height));
    infolab_->setFrame(platform::Rect(box.width + 3, 0, W - box.width - 3, H));
  } else {
    infolab_->setFrame(platform::Rect(0, 0, W - box.width - 3, H));
    // The box takes what the caption leaves, so here the gap belongs to the box: 23 wide in the
    // same example, starting at x 177.
    const double x = infolab_->frame().width();
    checkbtn_->setFrame(platform::Rect(x, top, W - x, box.height));
  }
}

void qmxUICheckButton::setSelected(bool selected) {
  // Held until the end, since a target or the delegate may drop the last owner during the calls
  // below.
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  if (checkbtn_) {
    checkbtn_->setSelected(selected);
    Control::setSelected(selected);
  }
  if (infolab_) infolab_->setText((selected ? yestitle_ : notitle_).value_or(""));
  sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
  // Reads the flag again instead of passing the argument, so a target that changed the state just
  // above is taken into account.
  if (auto d = qmxdelegate()) d->qmxUIBaseView_checked(*this, isSelected());
}

void qmxUICheckButton::checkboxButton(platform::Control& sender) {
  (void)sender;
  setSelected(!isSelected());
}

void qmxUICheckButton::setCheckButtonState(bool selected) {
  if (checkbtn_) checkbtn_->setSelected(selected);
  Control::setSelected(selected);
}

void qmxUICheckButton::setCheckButtonImage(std::shared_ptr<const platform::Image> image, ControlState state) {
  if (checkbtn_) checkbtn_->setImage(std::move(image), state);
}
