/*
 * Draws a row of tab items and handles touches on them. Drawing and hit testing both take their
 * slots from InitDrawRect, so a touch finds the item that was painted there. A touch stores the
 * selection and the bouncing index, then starts a one-shot timer; each firing advances the step,
 * asks for a redraw and arms the next. Drawing only reads this state and hands each item its slot,
 * offset and selected flag.
 */
#include "Vantel/bars/QMXUITabBar.h"

#include <algorithm>
#include <cmath>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUITabBarItem.h"
#include "platform/ui/Context.h"

const int32_t MovePointArray[kMovePointCount] = {0, -1, -2, -3, -4, -5, -6, -5, -4, -3, -2, -1, 0, 1, 2, 1, 0};

namespace {

using platform::Rect;

// Without a profile every setting reads as 0: no margins, slots 64 wide and HandleMove off.
int profileInt(int (QMXTabBarProfile::*getter)() const) {
  const auto profile = g_pQMXTabBarProfile;
  return profile ? ((*profile).*getter)() : 0;
}

}  // namespace

QMXUITabBar::~QMXUITabBar() { EndMovieTimer(); }

// The selection is kept as an index and not adjusted here; if it lies past the end of a shorter
// list, no item is drawn as selected.
void QMXUITabBar::SetItemList(std::vector<std::shared_ptr<platform::TabBarItem>> items) {
  ayItemList_ = std::move(items);
  setNeedsDisplay();
}

int64_t QMXUITabBar::GetDisplayCount() const {
  const auto count = static_cast<int64_t>(ayItemList_.size());
  // Never more slots than items: the list is not read past its end.
  return maxDisplay_ > 0 ? std::min(maxDisplay_, count) : count;
}

// With 320 points and no margins, 2 items get width 64 and gap 96, 4 items get gap 64 / 5 = 12,
// and 8 items shrink to width 40 with gap 0.
Rect QMXUITabBar::InitDrawRect(int64_t& gap, int64_t& width) const {
  const int64_t n = GetDisplayCount();
  const int fixed = profileInt(&QMXTabBarProfile::nFixedIconWidth);
  width = fixed >= 10 ? fixed : 64;
  const int head = profileInt(&QMXTabBarProfile::nMarginHead);
  const auto available = static_cast<int64_t>(frame().width() - head - profileInt(&QMXTabBarProfile::nMarginTail));
  // More slots than fit: each gets its share, so none is drawn past the bar's end.
  if (n > 0 && available > 0 && n * width > available) width = std::max<int64_t>(1, available / n);
  gap = std::max<int64_t>(0, (available - n * width) / 2);
  // Half the spare room before the first slot and between slots fits one or two slots
  // only; with more, the spare room is spread evenly before, between and after them.
  if (n > 0 && n * (gap + width) > available) gap = std::max<int64_t>(0, (available - n * width) / (n + 1));
  return Rect(static_cast<double>(gap + head), 0, static_cast<double>(width), frame().height());
}

int64_t QMXUITabBar::GetPointAtIndex(platform::Point point) const {
  int64_t gap = 0;
  int64_t width = 0;
  double left = InitDrawRect(gap, width).minX();
  const int head = profileInt(&QMXTabBarProfile::nMarginHead);
  const int64_t n = GetDisplayCount();
  for (int64_t k = 0; k < n; ++k) {
    // The first match wins, so a slot also takes the rest of the gap before it and half of the gap
    // after it. With width 64 and gap 12, slot 0 ends at x 82 and slot 1 at 158.
    if (point.x > head && point.x < left + static_cast<double>(width + gap / 2)) return k;
    left += static_cast<double>(gap + width);
  }
  return -1;
}

void QMXUITabBar::ChangeSelect(int64_t index) {
  // Choosing the same index again returns early, which keeps the earlier selection for UndoSelect.
  if (index == selectIndex_) return;
  preSelIndex_ = selectIndex_;
  selectIndex_ = index;
  setNeedsDisplay();
}

void QMXUITabBar::UndoSelect() {
  selectIndex_ = preSelIndex_;
  setNeedsDisplay();
}

void QMXUITabBar::StartMovieTimer() {
  EndMovieTimer();
  std::weak_ptr<QMXUITabBar> weak = std::static_pointer_cast<QMXUITabBar>(sharedView());
  movieTimer_ = platform::Timer::scheduled(kMoveInterval, false, [weak] {
    if (auto bar = weak.lock()) bar->OnMoved();
  });
}

void QMXUITabBar::EndMovieTimer() {
  if (movieTimer_ && movieTimer_->isValid()) movieTimer_->invalidate();
  movieTimer_.reset();
}

void QMXUITabBar::OnMoved() {
  EndMovieTimer();
  ++moveOffset_;
  setNeedsDisplay();
  // Steps 1 to 50 each arm another timer; the 51st firing sets the step back to 0, which leaves
  // the icon at rest.
  if (moveOffset_ <= kMoveSteps) {
    StartMovieTimer();
  } else {
    moveOffset_ = 0;
  }
}

int QMXUITabBar::CurrentOffset(int64_t k) const {
  if (k != moveClick_ || moveOffset_ <= 0) return 0;
  // The step wraps after 17 entries: step 6 gives -6, and step 20 reads entry 3, -3.
  return MovePointArray[moveOffset_ % kMovePointCount];
}

void QMXUITabBar::drawRect(platform::Context& context, const Rect& rect) const {
  const int64_t n = GetDisplayCount();
  if (auto background = imageQmxNamed("QMXTabBarBG.png")) context.drawImage(*background, rect);
  int64_t gap = 0;
  int64_t width = 0;
  Rect slot = InitDrawRect(gap, width);
  if (auto logo = imageQmxNamed("QMXLogo.png")) {
    const platform::Size size = logo->size();
    const double h = frame().height();
    context.drawImage(*logo, Rect(10, h > size.height ? h - size.height : 0, size.width, size.height));
  }
  for (int64_t k = 0; k < n; ++k) {
    if (auto item = std::dynamic_pointer_cast<QMXUITabBarItem>(ayItemList_[static_cast<size_t>(k)])) {
      item->setDrawRect(slot);
      item->DrawInRect(context, CurrentOffset(k), slot, k == selectIndex_ ? 1 : 0);
    }
    // The slot moves on even when the entry is not a QMXUITabBarItem, so positions keep matching
    // GetPointAtIndex.
    slot.origin.x += static_cast<double>(gap + width);
  }
}

void QMXUITabBar::touchesBegan(const platform::Touches& touches) {
  if (ayItemList_.empty() || touches.empty()) return;
  const int64_t k = GetPointAtIndex(touches.front().locationIn(this));
  if (k < 0) return;
  // Set even when the same item is touched again, so IsSelectTheSameItem is then true. Both
  // indices are stored before the delegate is called, so it can compare them or call UndoSelect.
  preSelIndex_ = selectIndex_;
  selectIndex_ = k;
  moveClick_ = k;
  setNeedsDisplay();
  if (profileInt(&QMXTabBarProfile::nHandleMove) != 0) {
    bDragged_ = true;
    return;
  }
  auto delegate = delegate_.lock();
  if (!delegate) return;
  moveOffset_ = 0;
  StartMovieTimer();
  delegate->tabBarItemClicked(ayItemList_[static_cast<size_t>(selectIndex_)]);
}

void QMXUITabBar::touchesMoved(const platform::Touches& touches) { (void)touches; }
void QMXUITabBar::touchesEnded(const platform::Touches& touches) { (void)touches; }
void QMXUITabBar::touchesCancelled(const platform::Touches& touches) { (void)touches; }
