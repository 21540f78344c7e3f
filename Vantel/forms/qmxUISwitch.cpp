/*
 * Implements a two-state button whose state changes meet in one method. Taps, property loads and
 * form values lead to setChecked, which stores the state, lets showChecked apply its image, title,
 * font and colour, and then informs the delegate and the registered actions. drawRect adds the
 * line under a checked title in underline mode. The titles, images and colours are plain stored
 * values, so a change to them shows only once showChecked runs again.
 */
#include "Vantel/forms/qmxUISwitch.h"

#include <algorithm>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"

namespace {

using platform::ControlState;

constexpr auto nonEmpty = qmxPropertyNonEmpty;

constexpr auto present = qmxPropertyText;

// One value shared by all switches and made on first use. init compares it once, so setting it
// later does not recolour switches that already exist.
std::optional<std::string>& blueTitleMainTitle() {
  static std::optional<std::string> title;
  return title;
}

}  // namespace

void qmxUISwitch::setBlueTitleMainTitle(std::optional<std::string> mainTitle) { blueTitleMainTitle() = std::move(mainTitle); }

std::shared_ptr<qmxUISwitch> qmxUISwitch::initWithProperty(std::string_view property) {
  auto control = platform::View::create<qmxUISwitch>();
  control->setProperty(property);
  return control;
}

void qmxUISwitch::init(const platform::Rect& frame) {
  Button::init(frame);
  const auto& blue = blueTitleMainTitle();
  const auto mainTitle = QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle);
  // Both titles must be set and equal; if either is absent the checked colour stays white.
  if (blue && mainTitle && *mainTitle == *blue) pNormalColor_ = platform::Color::blue();
  auto self = sharedAs<qmxUISwitch>();
  // qmxtarget_ is a weak pointer, so a switch that names itself as target does not keep itself
  // alive.
  qmxtarget_ = self;
  qmxaction_ = "checkboxButton:";
  // Qualified with Control because the switch's own addTarget hides it. The cast in the callback
  // holds because the registered target is this switch.
  Control::addTarget(
      self, [](platform::Object& t, platform::Control& s) { static_cast<qmxUISwitch&>(t).checkboxButton(s); },
      platform::ControlEvent::TouchUpInside);
}

qmxUISwitch::~qmxUISwitch() {
  qmxdelegate_.reset();
  tagcode_.reset();
}

// Every call ends in setChecked, so even an empty string, or one that leaves the state alone,
// informs the delegate and sends ValueChanged. Set the delegate after loading if it must not hear
// of the load. In a non-empty string, an absent type, title or image falls back to its default
// instead of keeping the earlier value.
void qmxUISwitch::setProperty(std::string_view property) {
  setFont(platform::Font::named(g_nsFontName.get(), g_fDefaultFontSize.load()));
  std::string rect = ",,,";
  if (!property.empty()) {
    platform::Dictionary dict;
    setqmxProperty(dict, property);
    if (const std::string* v = nonEmpty(dict, "tag")) tagcode_ = *v;
    if (const std::string* v = nonEmpty(dict, "rect")) rect = *v;
    const std::string* type = nonEmpty(dict, "type");
    switched_ = !type || *type == "switch";
    // An empty "notitle" still wins over "title". The unchecked title must be settled first
    // because the checked one copies it: "title" alone gives both states the same words.
    if (const std::string* v = present(dict, "notitle")) notitle_ = *v;
    else if (const std::string* t = present(dict, "title")) notitle_ = *t;
    else notitle_.reset();
    if (const std::string* v = present(dict, "yestitle")) yestitle_ = *v;
    else yestitle_ = notitle_;
    // Only stored here; the call at the end shows it, once the titles and images are loaded.
    if (const std::string* v = nonEmpty(dict, "text")) checked_ = platform::intValue(*v) != 0;
    if (const std::string* v = nonEmpty(dict, "textalignment")) {
      titleLabel()->setTextAlignment(*v == "right"    ? platform::TextAlignment::Right
                                     : *v == "center" ? platform::TextAlignment::Center
                                                      : platform::TextAlignment::Left);
    }
    if (const std::string* v = nonEmpty(dict, "font")) {
      fontSize_ = platform::doubleValue(*v);
      setFont(platform::Font::named(g_nsFontName.get(), fontSize_ > 0 ? fontSize_ : g_fDefaultFontSize.load()));
    }
    if (const std::string* v = nonEmpty(dict, "enabled")) setEnabled(platform::intValue(*v) != 0);
    if (const std::string* v = nonEmpty(dict, "checkdata")) qmxcheckdate_ = platform::intValue(*v) != 0;
    if (const std::string* v = nonEmpty(dict, "yesimage")) yesImage_ = imageQmxNamed(*v);
    else yesImage_.reset();
    if (const std::string* v = nonEmpty(dict, "noimage")) noImage_ = imageQmxNamed(*v);
    else noImage_.reset();
  }
  const bool pad = platform::Environment::current().isPad();
  // Serves as default width and as base of the percentages: a screen 390 wide gives 360, and a
  // half share 180.
  const double width = platform::Environment::current().screenBounds().width() - 30;
  setFrame(CGRectMakeqmxNSString(rect, 10, pad ? 2 : 7, width, 30, width, pad ? 35 : 44));
  setChecked(checked_);
}

void qmxUISwitch::setChecked(bool checked) {
  // The delegate or an action may release the last outside reference, so the switch holds itself
  // until both have run. State and look are updated first, so listeners read the new state.
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  checked_ = checked;
  showChecked();
  if (auto d = qmxdelegate()) d->qmxUIBaseView_checked(*this, checked_);
  sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
}

void qmxUISwitch::showChecked() {
  const bool checked = checked_;
  const auto& image = checked ? yesImage_ : noImage_;
  if (bUnderLine_) {
    View::setBackgroundColor(image ? std::optional<platform::Color>(platform::Color::pattern(image)) : std::nullopt);
  } else {
    setQmxBackgroundImage(*this, image);
  }
  const std::optional<std::string>& title = checked ? yestitle_ : notitle_;
  // An absent title leaves both the title and the font of the previous state in place.
  if (title) {
    // The checked state is bold and two points larger: a fontSize_ of 14 shows as 16 checked and
    // 14 unchecked.
    const double size = checked ? fontSize_ + 2 : fontSize_;
    setFont(platform::Font::named(checked ? g_nsFontNameBold.get() : g_nsFontName.get(),
                                  size > 0 ? size : g_fDefaultFontSize.load()));
    setQmxTitle(*this, *title);
  }
  Button::setTitleColor(checked ? pNormalColor_ : pUnCheckedColor_, ControlState::Normal);
  // The line is painted in drawRect and depends on the state, so it needs a redraw of its own.
  if (bUnderLine_) setNeedsDisplay();
}

void qmxUISwitch::checkboxButton(platform::Control& sender) {
  (void)sender;
  // In the radio type a tap on a checked switch still runs setChecked, and listeners hear of it
  // again.
  setChecked(switched_ ? !checked_ : true);
}

void qmxUISwitch::addTarget(const std::shared_ptr<platform::Object>& target, std::string selector,
                            platform::ControlEvent events) {
  qmxtarget_ = target;
  // Copied before the move below, which would leave nothing reliable to remember.
  qmxaction_ = selector;
  Control::addTarget(target, std::move(selector), events);
}

void qmxUISwitch::setQmxTitleColor(const platform::Color& color) {
  pNormalColor_ = color;
  Button::setTitleColor(color, ControlState::Normal);
  Button::setTitleColor(color, ControlState::Highlighted);
}

void qmxUISwitch::drawRect(platform::Context& context, const platform::Rect& rect) const {
  Button::drawRect(context, rect);
  if (!checked_ || !bUnderLine_) return;
  const std::string title = currentTitle();
  const platform::Rect label = titleLabel()->frame();
  // Measures the title as wrapped in its label, then caps the size at the label so the line is no
  // longer than the visible title.
  platform::Size size = platform::TextMeasurer::current()->sizeWrapped(title, titleLabel()->font(), label.width(),
                                                                       titleLabel()->lineBreakMode(), label.height());
  size.width = std::min(size.width, label.width());
  size.height = std::min(size.height, label.height());
  const double W = frame().width();
  const double H = frame().height();
  platform::Color color = currentTitleColor();
  if (!nsUnderLineColor_.empty()) {
    // The text is tried as an image name first and read as an RGB string only when no image is
    // found.
    if (auto image = imageQmxNamed(nsUnderLineColor_)) color = platform::Color::pattern(image);
    else color = colorWithQmxRGBStr(nsUnderLineColor_);
  }
  // For a button 100 wide and a title 40 wide the line runs from 30 to 70 centred, 0 to 40 left,
  // 60 to 100 right, and over the full width for Fill.
  double from = 0;
  double to = W;
  switch (contentHorizontalAlignment()) {
    case platform::ContentHorizontalAlignment::Center:
      from = (W - size.width) / 2;
      to = (W + size.width) / 2;
      break;
    case platform::ContentHorizontalAlignment::Left:
      to = size.width;
      break;
    case platform::ContentHorizontalAlignment::Right:
      from = W - size.width;
      break;
    case platform::ContentHorizontalAlignment::Fill:
      break;
  }
  // A button 30 high with a title 18 high gets the line at y 24, just below the centred title;
  // bottom alignment puts it on the lower edge.
  const double y = contentVerticalAlignment() == platform::ContentVerticalAlignment::Bottom ? H : (H + size.height) / 2;
  context.drawLine({from, y}, {to, y}, color, 2);
}
