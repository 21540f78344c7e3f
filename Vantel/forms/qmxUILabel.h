#pragma once
// qmxUILabel: the text label of the forms, configured by a property string, placed by a
// rect string and read or written as text. Its colours may be RGB strings and, for the
// background, an image name (".png"); they are applied again at every layout, so the
// label keeps them after the theme or the layout changed. The text is drawn inside
// insets.
//
// Property keys, applied in this order by setProperty (a key with an empty value counts
// as absent, except "text"):
//   "tag"        tag code
//   "rect"       rect string (defaults below); absent: ",,,"
//   "lines"      number of lines (kept when absent)
//   "backgroundcolor"  RGB string or image name: kept for layouts; the colour at once
//   "text"       the text; absent clears it (an empty property string leaves it alone)
//   "textcolor"  RGB string, kept for layouts; absent: the theme's label text colour
//   "textalignment"  "right", "center" (exact case), else left (kept when absent)
//   "font"       size of g_nsFontName; 0 or less: g_fDefaultFontSize
//   "enabled"    integer, not 0 enables (kept when absent)
//   "adjustsfontsizetofitwidth"  not 0 shrinks the text to the width on one line
//   "height"     default height of the rect (fCellHeight)
// Rect defaults: x 10, y 7 (2 on a tablet), width 90, height fCellHeight; "%" shares of
// fCellWidth (x, width) and of 44 (35 on a tablet) (y, height).
//
// setProperty resets only the tag code, the insets, the background, the text colour, the
// font and the content mode first; the colour strings are only ever set, never cleared.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vantel/forms/qmxUIBaseViewDelegate.h"
#include "platform/ui/Label.h"

class qmxUILabel : public platform::Label, public qmxUIBaseViewDelegate {
 public:
  QMX_VIEW(qmxUILabel, platform::Label)

  static std::shared_ptr<qmxUILabel> initWithProperty(std::string_view property);
  // For a form row: percentages and the default height follow the row. The default
  // height is three quarters of a positive row height (33 for 44); for a row height of 0
  // or less it is 30 less a quarter of that height.
  static std::shared_ptr<qmxUILabel> initWithProperty(std::string_view property, double cellWidth, double cellHeight);
  ~qmxUILabel() override;

  void setProperty(std::string_view property);

  std::optional<std::string> getqmxUIBaseViewValue() const override { return text(); }
  void setqmxUIBaseViewValue(const std::optional<std::string>& value) override { setText(value.value_or("")); }
  const std::optional<std::string>& qmxtagcode() const override { return tagcode_; }
  void setQmxtagcode(std::optional<std::string> tagcode) override { tagcode_ = std::move(tagcode); }

  // Applies from the next drawing on.
  void setUIEdgeInsets(const platform::EdgeInsets& insets);
  const platform::EdgeInsets& insets() const { return insets_; }
  // The background follows at the next layout; the image argument is not read.
  void setLabelBackgroundColor(const std::optional<std::string>& color,
                               const std::shared_ptr<platform::Object>& image);

  double fCellWidth() const { return fCellWidth_; }
  double fCellHeight() const { return fCellHeight_; }
  void setFCellHeight(double height) { fCellHeight_ = height; }
  const std::optional<std::string>& strTextColor() const { return strTextColor_; }
  void setStrTextColor(std::optional<std::string> color) { strTextColor_ = std::move(color); }
  const std::optional<std::string>& strBackgroundColor() const { return strBackgroundColor_; }
  void setStrBackgroundColor(std::optional<std::string> color) { strBackgroundColor_ = std::move(color); }

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

 protected:
  qmxUILabel() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  std::optional<std::string> tagcode_;
  double fCellWidth_ = 0;
  double fCellHeight_ = 0;
  platform::EdgeInsets insets_;
  std::optional<std::string> strTextColor_;
  std::optional<std::string> strBackgroundColor_;
};
