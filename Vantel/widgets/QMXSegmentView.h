#pragma once
// QMXSegmentView: a row of equal-width title buttons (segments), one of them selected,
// with a 2-point bar (the indicator) under the selected title that slides to a new
// selection in 0.2 seconds. Segment i is a custom button tagged 100 + i. A tap selects
// its segment and tells the delegate, also when it was selected already; a selection
// from code (setCurrentSelected, or the rebuild of SetSegmentViewItems, which selects 0)
// tells nobody.
//
// The index is not checked against the number of segments: one past the end shows every
// segment unselected and leaves the indicator where it was. Titles get no colours while
// being built: the owner sets them after a build (setTextColor, setSelTextolor).
//
// Only the builder with titles makes the indicator; a view made with a frame alone and
// filled later selects without one. No titles build no segments.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxSegmentViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

class QMXSegmentView : public platform::View {
 public:
  QMX_VIEW(QMXSegmentView, platform::View)

  static constexpr int64_t kSegmentTagBase = 100;
  static constexpr double kIndicatorHeight = 2;
  static constexpr double kIndicatorSlide = 0.2;

  // Builds one segment per title over the frame's width and adds the indicator (zero
  // frame: nothing shows selected until the first selection).
  static std::shared_ptr<QMXSegmentView> initWithFrame(const platform::Rect& frame,
                                                       const std::vector<std::string>& titles);

  // Replaces every segment by new ones over the view's current width and selects 0
  // (nobody is told). An empty list is ignored.
  void SetSegmentViewItems(const std::vector<std::string>& titles);
  size_t currentSelected() const { return currentSelected_; }
  // Stores the index and shows it selected; tells nobody.
  void setCurrentSelected(size_t index);
  // Marks the segment at `index` selected and the others not, and slides the indicator.
  void updateBtnStates(size_t index);
  // The tap of a segment: selects it and tells the delegate.
  void btnAction(platform::Button& sender);
  // The selected segment, or nothing when the index lies outside.
  std::shared_ptr<platform::Button> GetCurrentSelBtn() const;
  // Shows each title again (normal and highlighted states).
  void reducedTitle();

  const std::optional<platform::Color>& color() const { return color_; }
  // Repaints at once: the selected segment in selectedColor, the others in this.
  void setColor(std::optional<platform::Color> color);
  const std::optional<platform::Color>& selectedColor() const { return selectedColor_; }
  // Shows from the next selection or setColor.
  void setSelectedColor(std::optional<platform::Color> color) { selectedColor_ = std::move(color); }
  const std::optional<platform::Color>& textColor() const { return textColor_; }
  // Given to the segments there are now (normal state).
  void setTextColor(std::optional<platform::Color> color);
  const std::optional<platform::Color>& selTextolor() const { return selTextolor_; }
  // Given to the segments there are now (selected state) and to the indicator.
  void setSelTextolor(std::optional<platform::Color> color);
  const std::optional<platform::Font>& textFont() const { return textFont_; }
  // Normal font f; selected font g_nsFontName at f's size + 2 (g_fDefaultFontSize when
  // that is not above 0); f goes to every segment now.
  void setTextFont(const platform::Font& font);
  const std::optional<platform::Font>& normalFont() const { return normalFont_; }
  const std::optional<platform::Font>& selectedFont() const { return selectedFont_; }
  const std::optional<platform::Color>& borderColor() const { return borderColor_; }
  // The layer's border colour and the separators' background.
  void setBorderColor(std::optional<platform::Color> color);
  double borderWidth() const { return borderWidth_; }
  // The layer's border width and the separators' width.
  void setBorderWidth(double width);
  bool bSepLine() const { return bSepLine_; }
  // Segments built later by SetSegmentViewItems get a 0.5-point border in borderColor.
  void setBSepLine(bool on) { bSepLine_ = on; }
  std::shared_ptr<qmxSegmentViewDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxSegmentViewDelegate> delegate) { qmxDelegate_ = std::move(delegate); }

  const std::vector<std::shared_ptr<platform::Button>>& btnArray() const { return btnArray_; }
  const std::vector<std::string>& ayTitle() const { return ayTitle_; }
  // Separators the owner placed; the view only sizes and colours them.
  std::vector<std::shared_ptr<platform::View>>& sepArray() { return sepArray_; }
  const std::shared_ptr<platform::View>& selView() const { return selView_; }

  // Where the indicator goes under a selected segment of frame `segment` among `count`
  // segments whose selected title measures `titleWidth`, over a segment border of
  // `segmentBorder`: at least the title plus a share of the free width, at least 40, at
  // most the segment less 5.
  static platform::Rect indicatorFrame(const platform::Rect& segment, size_t count, double titleWidth,
                                       double segmentBorder);

 protected:
  QMXSegmentView() = default;

 private:
  void build(const std::vector<std::string>& titles, double width, double height, bool borders);

  size_t currentSelected_ = 0;
  std::optional<platform::Color> color_;
  std::optional<platform::Color> selectedColor_;
  std::optional<platform::Color> textColor_;
  std::optional<platform::Color> selTextolor_;
  std::optional<platform::Font> textFont_;
  std::optional<platform::Font> normalFont_;
  std::optional<platform::Font> selectedFont_;
  std::optional<platform::Color> borderColor_;
  double borderWidth_ = 0;
  bool bSepLine_ = false;
  std::weak_ptr<qmxSegmentViewDelegate> qmxDelegate_;
  std::vector<std::shared_ptr<platform::Button>> btnArray_;
  std::vector<std::string> ayTitle_;
  std::vector<std::shared_ptr<platform::View>> sepArray_;
  std::shared_ptr<platform::View> selView_;
};
