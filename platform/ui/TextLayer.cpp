/*
 * Holds one string with its font, colour and alignment and draws it as a single clipped line in
 * the layer's bounds. A setter given an equal value returns at once; otherwise it stores the value
 * and calls changed(). The drawing style is built afresh from these fields at each draw, so there
 * is no cached style to keep in step.
 */
#include "platform/ui/TextLayer.h"

#include "platform/ui/Context.h"

namespace platform {

void TextLayer::setString(std::string text) {
  if (string_ == text) return;
  string_ = std::move(text);
  changed();
}

void TextLayer::setFontName(std::string name) {
  if (fontName_ == name) return;
  fontName_ = std::move(name);
  changed();
}

void TextLayer::setFontSize(double size) {
  if (fontSize_ == size) return;
  fontSize_ = size;
  changed();
}

void TextLayer::setForegroundColor(const Color& color) {
  if (foregroundColor_ == color) return;
  foregroundColor_ = color;
  changed();
}

void TextLayer::setAlignment(TextAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  changed();
}

TextStyle TextLayer::textStyle() const {
  TextStyle style;
  style.font = Font::named(fontName_, fontSize_);
  style.color = foregroundColor_;
  // Only Center and Right pass through; Natural, the initial value, and Justified become Left.
  style.alignment = alignment_ == TextAlignment::Center || alignment_ == TextAlignment::Right ? alignment_
                                                                                              : TextAlignment::Left;
  style.lineBreakMode = LineBreakMode::Clip;
  style.numberOfLines = 1;
  return style;
}

void TextLayer::drawInContext(Context& context) const {
  if (string_.empty() || bounds().isEmpty()) return;
  const TextStyle style = textStyle();
  if (shadowOpacity() > 0 && shadowColor()) {
    TextStyle shadow = style;
    // Opacity scales the colour's own alpha and counts as at most 1: alpha 0.5 at opacity 0.5
    // gives 0.25. The shadow is drawn first so the text lands on top.
    shadow.color = shadowColor()->withAlpha(shadowColor()->alpha() * std::min(1.0, shadowOpacity()));
    context.drawText(string_, bounds().offsetBy(shadowOffset().width, shadowOffset().height), shadow);
  }
  context.drawText(string_, bounds(), style);
}

std::optional<double> TextLayer::numericValue(std::string_view key) const {
  if (key == "fontSize") return fontSize_;
  return LayerNode::numericValue(key);
}

bool TextLayer::setNumericValue(std::string_view key, double value) {
  if (key == "fontSize") {
    // Going through the setter keeps its equality check and its changed() call.
    setFontSize(value);
    return true;
  }
  return LayerNode::setNumericValue(key, value);
}

}  // namespace platform
