/*
 * Turns a property string into the look, text and frame of a label. setProperty applies the parsed
 * keys at once and ends by placing the label; layoutSubviews later paints background and text
 * colour again from the stored strings, so these win over colours set directly on the label.
 * setLabelBackgroundColor therefore only stores its string and asks for a layout. The insets, set
 * through setUIEdgeInsets and zeroed by setProperty, narrow the area in which drawRect places the
 * text.
 */
#include "Vantel/forms/qmxUILabel.h"

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"

namespace {

// The value of a key present with a non-empty text.
constexpr auto nonEmpty = qmxPropertyNonEmpty;

platform::Font defaultFont(double size = 0) {
  return platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
}

}  // namespace

std::shared_ptr<qmxUILabel> qmxUILabel::initWithProperty(std::string_view property) {
  auto label = platform::View::create<qmxUILabel>();
  label->setProperty(property);
  return label;
}

// The row size has to be stored before setProperty, whose last step reads it for the default
// height and the width percentages. A row height of 60 gives 60 - 15 = 45; a "height" key in the
// string replaces that result.
std::shared_ptr<qmxUILabel> qmxUILabel::initWithProperty(std::string_view property, double cellWidth,
                                                         double cellHeight) {
  auto label = platform::View::create<qmxUILabel>();
  label->fCellWidth_ = cellWidth;
  label->fCellHeight_ = cellHeight > 0 ? cellHeight : 30;
  label->fCellHeight_ -= cellHeight / 4;
  label->setProperty(property);
  return label;
}

qmxUILabel::~qmxUILabel() { tagcode_.reset(); }

// The given frame does not last: setProperty ends with setFrame, and for an empty string it uses
// the defaults, the height being fCellHeight_, which is 0 in a new label.
void qmxUILabel::init(const platform::Rect& frame) {
  Label::init(frame);
  setProperty("");
}

void qmxUILabel::setProperty(std::string_view property) {
  std::string rect = ",,,";
  tagcode_.reset();
  insets_ = {};
  setBackgroundColor(platform::Color::clear());
  setTextColor(qmxThemeTextColorLabel());
  setFont(defaultFont());
  setContentMode(platform::ContentMode::Center);
  setNeedsDisplay();

  if (!property.empty()) {
    platform::Dictionary dict;
    setqmxProperty(dict, property);
    if (const std::string* v = nonEmpty(dict, "tag")) tagcode_ = *v;
    if (const std::string* v = nonEmpty(dict, "rect")) rect = *v;
    if (const std::string* v = nonEmpty(dict, "lines")) setNumberOfLines(platform::intValue(*v));
    if (const std::string* v = nonEmpty(dict, "backgroundcolor")) {
      strBackgroundColor_ = *v;
      setBackgroundColor(colorWithQmxRGBStr(*v));
    }
    // Read without nonEmpty, so an absent key, an empty value and a value that is no string end
    // alike in an empty text.
    const platform::Value* text = dict.find("text");
    const std::string* t = text ? text->asString() : nullptr;
    setText(t ? *t : std::string());
    if (const std::string* v = nonEmpty(dict, "textcolor")) {
      strTextColor_ = *v;
      setTextColor(colorWithQmxRGBStr(*v));
    } else {
      setTextColor(qmxThemeTextColorLabel());
    }
    if (const std::string* v = nonEmpty(dict, "textalignment")) {
      setTextAlignment(*v == "right"    ? platform::TextAlignment::Right
                       : *v == "center" ? platform::TextAlignment::Center
                                        : platform::TextAlignment::Left);
    }
    if (const std::string* v = nonEmpty(dict, "font")) setFont(defaultFont(platform::doubleValue(*v)));
    if (const std::string* v = nonEmpty(dict, "enabled")) setEnabled(platform::intValue(*v) != 0);
    if (const std::string* v = nonEmpty(dict, "adjustsfontsizetofitwidth")) {
      const bool adjusts = platform::intValue(*v) != 0;
      setAdjustsFontSizeToFitWidth(adjusts);
      // This runs after "lines", so shrinking to the width forces one line whatever count that key
      // asked for.
      if (adjusts) setNumberOfLines(1);
    }
    // Must come before the frame below, which takes it as the default height; the value also stays
    // for later calls that name no height.
    if (const std::string* v = nonEmpty(dict, "height")) fCellHeight_ = platform::doubleValue(*v);
  }

  const bool pad = platform::Environment::current().isPad();
  setFrame(CGRectMakeqmxNSString(rect, 10, pad ? 2 : 7, 90, fCellHeight_, fCellWidth_, pad ? 35 : 44));
}

void qmxUILabel::setUIEdgeInsets(const platform::EdgeInsets& insets) {
  if (insets == insets_) return;
  insets_ = insets;
  setNeedsDisplay();
}

void qmxUILabel::setLabelBackgroundColor(const std::optional<std::string>& color,
                                         const std::shared_ptr<platform::Object>& image) {
  (void)image;
  // No colour becomes an empty string, which layoutSubviews paints as clear, the same as an unset
  // one.
  strBackgroundColor_ = color && !color->empty() ? *color : std::string();
  setNeedsLayout();
}

void qmxUILabel::layoutSubviews() {
  Label::layoutSubviews();
  const std::string background = strBackgroundColor_.value_or("");
  if (background.empty()) {
    setBackgroundColor(platform::Color::clear());
  } else if (platform::contains(background, ".png")) {
    // The platform's own lookup by name, not the skin-aware one; no image: no background.
    auto image = platform::Image::named(background);
    setBackgroundColor(image ? platform::Color::pattern(image) : platform::Color::clear());
  } else {
    setBackgroundColor(colorWithQmxRGBStr(background));
  }
  const std::string textColor = strTextColor_.value_or("");
  setTextColor(textColor.empty() ? qmxThemeTextColorLabel() : colorWithQmxRGBStr(textColor));
}

void qmxUILabel::drawRect(platform::Context& context, const platform::Rect& rect) const {
  (void)rect;
  if (text().empty()) return;
  const platform::Rect b = bounds();
  // With bounds 90 wide from x 0, left and right insets of 5 leave an area 80 wide from x 5;
  // textRectForBounds then places the text inside it.
  const platform::Rect inner(b.minX() + insets_.left, b.minY() + insets_.top, b.width() - insets_.left - insets_.right,
                             b.height() - insets_.top - insets_.bottom);
  context.drawText(text(), textRectForBounds(inner), textStyle());
}
