/*
 * Draws the row of dots and turns a touch that ends beside the current dot into a step of one
 * page. The setters ask for a redraw only when a value really changes, and they send no event;
 * ValueChanged comes from touchesEnded() alone. Drawing and touch handling both take their
 * geometry from rectForPage(), so they agree on where the dots are.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/ui/Context.h"

namespace platform {

std::shared_ptr<PageControl> PageControl::pageControl(const Rect& frame) { return View::create<PageControl>(frame); }

void PageControl::setNumberOfPages(int64_t pages) {
  pages = std::max<int64_t>(0, pages);
  if (pages == numberOfPages_) return;
  numberOfPages_ = pages;
  // The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs bounds
  // in order. Going from 5 pages to 3 with page 4 current gives page 2.
  currentPage_ = std::clamp<int64_t>(currentPage_, 0, std::max<int64_t>(0, pages - 1));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int64_t page) {
  page = std::clamp<int64_t>(page, 0, std::max<int64_t>(0, numberOfPages_ - 1));
  if (page == currentPage_) return;
  currentPage_ = page;
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
  if (hides == hidesForSinglePage_) return;
  hidesForSinglePage_ = hides;
  setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(std::optional<Color> color) {
  if (color == pageIndicatorTintColor_) return;
  pageIndicatorTintColor_ = std::move(color);
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(std::optional<Color> color) {
  if (color == currentPageIndicatorTintColor_) return;
  currentPageIndicatorTintColor_ = std::move(color);
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int64_t pages) {
  if (pages <= 0) return Size{0, kDotDiameter};
  // The last dot adds its full width to the pitches before it: 3 pages take 2 * 16 + 7 = 39.
  return Size{static_cast<double>(pages - 1) * kDotPitch + kDotDiameter, kDotDiameter};
}

Rect PageControl::rectForPage(int64_t page) const {
  if (page < 0 || page >= numberOfPages_) return Rect::zero();
  const Rect b = bounds();
  const Size row = sizeForNumberOfPages(numberOfPages_);
  // In a view 100 wide with 3 pages the row starts at (100 - 39) / 2 = 30.5, so page 1 lies at
  // 46.5.
  const double x = b.minX() + (b.width() - row.width) / 2 + static_cast<double>(page) * kDotPitch;
  return Rect(x, b.minY() + (b.height() - kDotDiameter) / 2, kDotDiameter, kDotDiameter);
}

bool PageControl::showsDots() const { return numberOfPages_ > 0 && !(hidesForSinglePage_ && numberOfPages_ <= 1); }

void PageControl::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  if (!showsDots()) return;
  const Color other = pageIndicatorTintColor_.value_or(Color::white(1, 0.5));
  const Color current = currentPageIndicatorTintColor_.value_or(Color::whiteColor());
  for (int64_t page = 0; page < numberOfPages_; ++page)
    context.fillRect(rectForPage(page), page == currentPage_ ? current : other, kDotDiameter / 2);
}

void PageControl::touchesEnded(const Touches& touches) {
  // Read before the base call, which may end the tracking; the shared pointer below holds the view
  // while action handlers run.
  const bool wasTracking = isTracking();
  const std::shared_ptr<View> keep = sharedView();
  Control::touchesEnded(touches);
  if (!wasTracking || touches.empty() || !showsDots()) return;
  const Point p = touches.front().locationIn(this);
  if (!pointInside(p)) return;
  const double centre = rectForPage(currentPage_).midX();
  const int64_t old = currentPage_;
  // The setter clamps, so a tap left of page 0 changes nothing and sends no event.
  if (p.x < centre) setCurrentPage(currentPage_ - 1);
  else if (p.x > centre) setCurrentPage(currentPage_ + 1);
  if (currentPage_ != old) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace platform
