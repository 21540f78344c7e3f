#pragma once
// PageControl: a row of dots, one per page, centred in the view; the dot of the current
// page is drawn in its own colour. A tap to the left of the current dot goes back one
// page, to the right on one page, and sends ValueChanged. With hidesForSinglePage a
// control of one page (or none) draws nothing.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/Control.h"

namespace platform {

class PageControl : public Control {
 public:
  QMX_VIEW(PageControl, Control)

  // Dot size and the distance from one dot's centre to the next.
  static constexpr double kDotDiameter = 7;
  static constexpr double kDotPitch = 16;

  static std::shared_ptr<PageControl> pageControl(const Rect& frame = {});

  int64_t numberOfPages() const { return numberOfPages_; }
  // Negative counts as none; the current page stays within the pages.
  void setNumberOfPages(int64_t pages);
  int64_t currentPage() const { return currentPage_; }
  // Kept within 0 .. numberOfPages - 1.
  void setCurrentPage(int64_t page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides);
  // Nothing: the platform's colours (white at half strength, and white).
  const std::optional<Color>& pageIndicatorTintColor() const { return pageIndicatorTintColor_; }
  void setPageIndicatorTintColor(std::optional<Color> color);
  const std::optional<Color>& currentPageIndicatorTintColor() const { return currentPageIndicatorTintColor_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> color);

  // The width and height the dots of `pages` pages take.
  static Size sizeForNumberOfPages(int64_t pages);
  // Where the dot of the page lies, in the view's coordinates; the zero rectangle for
  // a page that has none.
  Rect rectForPage(int64_t page) const;

  void drawRect(Context& context, const Rect& rect) const override;
  void touchesEnded(const Touches& touches) override;

 protected:
  PageControl() = default;

 private:
  bool showsDots() const;

  int64_t numberOfPages_ = 0;
  int64_t currentPage_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> pageIndicatorTintColor_;
  std::optional<Color> currentPageIndicatorTintColor_;
};

}  // namespace platform
