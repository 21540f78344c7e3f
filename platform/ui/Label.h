#pragma once
// Label: a view that draws a text. The text is laid out over the label's width
// and centred vertically; one line by default. Labels let touches pass.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextStyle.h"
#include "platform/ui/View.h"

namespace platform {

class TextMeasurer;

class Label : public View {
 public:
  QMX_VIEW(Label, View)

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // 0: as many lines as the text needs.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  // A one-line text wider than the label is drawn with a smaller font, down to
  // minimumScaleFactor of the font's size (0: any size).
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);
  // A copy of the text drawn under it, moved by the offset, in the colour; none by default.
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);
  // A disabled label draws its text dimmed.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // The font the text is drawn with (smaller than font() when it is shrunk to fit).
  Font drawnFont() const;
  // Where the text goes: the full width, as high as the text, centred vertically. Lines
  // of a text of several lines are whole lines that fit the bounds; a single line may be
  // higher than the bounds (its drawing is clipped to them).
  Rect textRectForBounds(const Rect& bounds) const;
  TextStyle textStyle() const;

  Size sizeThatFits(Size size) const override;
  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  Label() = default;
  void init(const Rect& frame) override;

 private:
  template <typename T>
  void change(T& member, T value);
  // Finding the drawn font measures the text, maybe several times: drawing finds it once.
  Rect textRectIn(const Rect& bounds, const Font& font) const;
  TextStyle textStyleIn(const Font& font) const;

  // What the last drawing measured, kept until the label or its bounds change: a screen of
  // labels draws the same texts in the same places pass after pass.
  struct Measured {
    std::shared_ptr<const TextMeasurer> measurer;
    Rect bounds;
    TextStyle style;  // in the drawn font
    Rect textRect;
  };
  mutable std::optional<Measured> measured_;

  std::string text_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  bool enabled_ = true;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
};

}  // namespace platform
