#pragma once
// TextLayer: a layer that draws a string on one line in its bounds, in a font face and
// size of its own and a foreground colour (white by default), aligned left, centred or
// right. With a shadow opacity above 0 the text first draws in the shadow colour, moved
// by the shadow offset.

#include <string>

#include "platform/ui/LayerNode.h"
#include "platform/ui/TextStyle.h"

namespace platform {

class TextLayer : public LayerNode {
 public:
  const std::string& string() const { return string_; }
  void setString(std::string text);
  // The font's name (the system font when empty) and size.
  const std::string& fontName() const { return fontName_; }
  void setFontName(std::string name);
  double fontSize() const { return fontSize_; }
  void setFontSize(double size);
  const Color& foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(const Color& color);
  // Natural and justified lay out as left.
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment alignment);
  // The style the string is drawn with.
  TextStyle textStyle() const;

  void drawInContext(Context& context) const override;
  std::optional<double> numericValue(std::string_view key) const override;
  bool setNumericValue(std::string_view key, double value) override;

 protected:
  TextLayer() = default;

 private:
  friend class LayerNode;

  std::string string_;
  std::string fontName_;
  double fontSize_ = 36;
  Color foregroundColor_ = Color::whiteColor();
  TextAlignment alignment_ = TextAlignment::Natural;
};

}  // namespace platform
