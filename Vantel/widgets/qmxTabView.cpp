/*
 * Shows one of several views at a time below a scrolling strip of tabs, each tab a container with
 * a close button and a title button. Two parallel lists hold the containers and the content views,
 * so one position names both. That position is also stored as an index on the views and buttons,
 * and the button handlers read it back from there. A change of tab takes two steps, one that moves
 * the highlight in the strip and one that swaps the content view. Closing tells the delegate
 * first, then removes the tab and renumbers the rest.
 */
#include "Vantel/widgets/qmxTabView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "Kestrum/base/qmxViewPrivate.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TextMeasurer.h"

using platform::Button;
using platform::ControlState;
using platform::Rect;
using platform::View;

namespace {

// Where the gradients reach beyond the active tab: far enough past any strip.
constexpr double kGradientReach = 2048;
constexpr double kCloseSide = 28;
// The title button starts 5 points before the close button's 28 end. With a text 60 wide it is 16
// + 60 = 76 wide and runs from 23 to 99.
constexpr double kTitleX = 23;
constexpr double kTitlePadding = 16;

double titleWidth(const std::string& name) {
  return platform::TextMeasurer::current()
      ->sizeOfLine(name, platform::Font::boldSystemFont(qmxTabView::kTitleFontSize))
      .width;
}

}  // namespace

void qmxTabView::init(const Rect& frame) {
  View::init(frame);
  const double w = bounds().width();
  const double h = bounds().height();

  _tabbedBar = View::create<platform::ScrollView>(Rect(0, 0, w, kStripHeight));
  _tabbedBar->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  _tabbedBar->setClipsToBounds(true);
  _tabbedBar->setAlwaysBounceHorizontal(true);
  _tabbedBar->setShowsHorizontalScrollIndicator(false);
  _tabbedBar->setShowsVerticalScrollIndicator(false);
  // The flag picks a flat grey; otherwise the strip is tiled with an image, and without that image
  // its background is left as it was.
  if (QMXCSystermConfig::valueOf(&QMXCSystermConfig::biPadPureBg)) {
    _tabbedBar->setBackgroundColor(colorWithQmxRGBStr("66, 66, 66"));
  } else if (auto background = imageQmxNamed("filetab-bg")) {
    _tabbedBar->setBackgroundColor(platform::Color::pattern(background));
  }

  _shadowView = View::create(Rect(0, 0, w, kStripHeight));
  _shadowView->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  platform::Layer& layer = _shadowView->layer();
  // The shadow falls outside the layer's bounds, so clipping to them would hide it.
  layer.setMasksToBounds(false);
  layer.setShadowColor(platform::Color::black());
  layer.setShadowOffset({0, 0});
  layer.setShadowOpacity(0.5);
  layer.setShadowRadius(6);
  layer.setShadowPath(Rect(0, 0, 1024, kStripHeight));

  // Clamped so that a frame lower than the strip gives an empty content area and not a negative
  // height.
  _tabbedView = View::create(Rect(0, kStripHeight, w, std::max(0.0, h - kStripHeight)));
  _tabbedView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);

  // The order sets the stacking: the shadow lies over the content, and the strip covers the
  // shadow's own area.
  addSubview(_tabbedView);
  addSubview(_shadowView);
  addSubview(_tabbedBar);
}

// Relies on the order in which AddViewToTab fills a container: the close button at 0, the title
// button at 1. Another subview put before them would make both lookups fail or return the wrong
// button.
std::shared_ptr<Button> qmxTabView::closeButtonOf(const View& container) {
  const auto& subs = container.subviews();
  return subs.empty() ? nullptr : std::dynamic_pointer_cast<Button>(subs[0]);
}

std::shared_ptr<Button> qmxTabView::titleButtonOf(const View& container) {
  const auto& subs = container.subviews();
  return subs.size() < 2 ? nullptr : std::dynamic_pointer_cast<Button>(subs[1]);
}

// A null view is ignored, and a view that already has a tab is brought forward instead of added
// twice; nsName is then not used. The delegate hears of a switch only in that second case, since a
// new tab returns without sendSwitch.
void qmxTabView::AddViewToTab(const std::shared_ptr<View>& view, const std::string& nsName) {
  if (!view) return;
  if (const int found = GetViewIndex(view); found >= 0) {
    const int64_t barIndex = getQmxIndex(*_ayButtonViews[static_cast<size_t>(found)]);
    if (barIndex != _nActiveBarIndex) {
      setActiveBarIndex(barIndex);
      setActiveViewIndex(found);
    }
    sendSwitch();
    return;
  }

  _ayTabViews.push_back(view);
  const auto i = static_cast<int64_t>(_ayTabViews.size() - 1);
  view->setFrame(_tabbedView->bounds());
  setQmxIndex(*view, i);
  // An empty name is replaced by a numbered one, so the first tab gets number 0.
  const std::string name = nsName.empty() ? "标签" + std::to_string(i) : nsName;
  setQmxName(*view, platform::Value(name));
  view->setAutoresizesSubviews(true);

  const double tw = titleWidth(name);
  // Tabs are laid end to end with kTabGap between them: if the last one ends at 80, the new one
  // starts at 80 + kTabGap.
  const double x = i == 0 ? 0 : _ayButtonViews.back()->frame().maxX() + kTabGap;
  auto container = View::create(Rect(x, 0, kTabGap + tw, kTabHeight));
  setQmxIndex(*container, i);
  _tabbedBar->addSubview(container);
  _ayButtonViews.push_back(container);

  auto close = Button::buttonWithType(platform::ButtonType::Custom);
  close->setFrame(Rect(0, 1, kCloseSide, kCloseSide));
  // The handlers get only the button that was tapped, so this index is how they find the tab.
  // RemoveViewAtIndex must renumber it whenever positions shift.
  setQmxIndex(*close, i);
  auto title = Button::buttonWithType(platform::ButtonType::Custom);
  title->setFrame(Rect(kTitleX, 1, kTitlePadding + tw, kCloseSide));
  title->setFont(platform::Font::named("HelveticaNeue-Bold", kTitleFontSize));
  title->titleLabel()->setShadowOffset({0, 1});
  title->setTitle(name, ControlState::Normal);
  setQmxIndex(*title, i);
  const auto self = sharedAs<qmxTabView>();
  close->addTarget(
      self, [](platform::Object& target, platform::Control& sender) { static_cast<qmxTabView&>(target).closeButtonAtIndex(sender); },
      platform::ControlEvent::TouchUpInside);
  title->addTarget(
      self, [](platform::Object& target, platform::Control& sender) { static_cast<qmxTabView&>(target).selectButtonAtIndex(sender); },
      platform::ControlEvent::TouchUpInside);
  container->addSubview(close);
  container->addSubview(title);
  styleTab(static_cast<size_t>(i), true);

  // Set before the tab is made active, because setActiveBarIndex works out the right gradient's
  // width from the content size.
  _tabbedBar->setContentSize({container->frame().maxX(), _tabbedBar->contentSize().height});
  if (_ayTabViews.size() == 1) showGradients();

  setActiveViewIndex(i);
  setActiveBarIndex(i);
}

// Called when the strip goes from no tabs to one. The two images are made once and then only
// hidden and shown again; the frames given here are starting points that setActiveBarIndex
// stretches around the active tab.
void qmxTabView::showGradients() {
  if (_leftCanc && _rightCanc) {
    _leftCanc->setHidden(false);
    _rightCanc->setHidden(false);
    return;
  }
  // The left image keeps its right part (next to the active tab) and stretches the rest
  // leftwards, hence the cap counted from the right; the right image the other way round.
  auto left = imageQmxNamed("filetab-gradient-left");
  _leftCanc = platform::ImageView::withImage(left ? left->stretchableImage(-44, 0) : nullptr);
  const Rect lf = _leftCanc->frame();
  _leftCanc->setFrame(Rect(-kTabGap, lf.minY(), kTabGap, lf.height()));
  auto right = imageQmxNamed("filetab-gradient-right");
  _rightCanc = platform::ImageView::withImage(right ? right->stretchableImage(44, 0) : nullptr);
  const Rect rf = _rightCanc->frame();
  _rightCanc->setFrame(Rect(kTabGap, rf.minY(), rf.width(), rf.height()));
  _rightCanc->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  // Both go in at position 0 so that they lie beneath the tab containers and do not cover the
  // buttons.
  _tabbedBar->insertSubview(_leftCanc, 0);
  _tabbedBar->insertSubview(_rightCanc, 0);
}

// The two close images swap roles between states: an active tab shows "close-on" and turns to
// "close-off" while pressed, an inactive one the reverse. The title stays white and only its
// shadow changes.
void qmxTabView::styleTab(size_t index, bool active) {
  const View& container = *_ayButtonViews[index];
  if (auto close = closeButtonOf(container)) {
    auto on = imageQmxNamed("close-on");
    auto off = imageQmxNamed("close-off");
    close->setBackgroundImage(active ? on : off, ControlState::Normal);
    close->setBackgroundImage(active ? off : on, ControlState::Highlighted);
    close->setBackgroundImage(active ? off : on, ControlState::Selected);
  }
  if (auto title = titleButtonOf(container)) {
    title->setTitleColor(platform::Color::whiteColor(), ControlState::Normal);
    title->titleLabel()->setShadowColor(active ? platform::Color::white(1, 0.55) : platform::Color::white(0, 0.5));
  }
}

// Brings forward the first tab whose view answers yes to the message type and reports whether
// there was one. The kind is checked first, so only trade views are asked. The delegate is told
// even when that tab was already active.
bool qmxTabView::IsExistType(int64_t nMsgType) {
  for (size_t i = 0; i < _ayTabViews.size(); ++i) {
    const auto& view = _ayTabViews[i];
    if (!view->isKindOf("qmxBaseTradeView")) continue;
    if (!platform::anyValue(qmxperformSelector(view, "isEqualMsgType:", platform::Value(nMsgType))).boolValue()) continue;
    const int64_t barIndex = getQmxIndex(*_ayButtonViews[i]);
    if (barIndex != _nActiveBarIndex) {
      setActiveBarIndex(barIndex);
      setActiveViewIndex(static_cast<int64_t>(i));
    }
    sendSwitch();
    return true;
  }
  return false;
}

int qmxTabView::GetViewIndex(const std::shared_ptr<View>& view) const {
  const auto it = std::find(_ayTabViews.begin(), _ayTabViews.end(), view);
  return it == _ayTabViews.end() || !view ? -1 : static_cast<int>(it - _ayTabViews.begin());
}

std::shared_ptr<View> qmxTabView::GetActiveTabView() const {
  // While the delegate hears of a close, the tab concerned is the closing one, active or
  // not: that is how the delegate finds it.
  if (_closingView) return _closingView;
  if (_nActiveBarIndex < 0 || static_cast<size_t>(_nActiveBarIndex) >= _ayTabViews.size()) return nullptr;
  return _ayTabViews[static_cast<size_t>(_nActiveBarIndex)];
}

// Moves only the highlight, the gradients and the scroll position; the content view is left to
// setActiveViewIndex. An index out of range is ignored here, whereas setActiveViewIndex falls back
// to the last tab.
void qmxTabView::setActiveBarIndex(int64_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _ayTabViews.size()) return;
  _nActiveBarIndex = index;
  // Every tab is reset first, so the one active before needs no tracking, even after a close has
  // shifted positions.
  for (size_t i = 0; i < _ayButtonViews.size(); ++i) styleTab(i, false);
  styleTab(static_cast<size_t>(index), true);

  const Rect active = _ayButtonViews[static_cast<size_t>(index)]->frame();
  platform::Animation::animate(kSwitchSeconds, 0, platform::AnimationCurve::EaseInOut, [&] {
    if (_leftCanc && _rightCanc) {
      const Rect lf = _leftCanc->frame();
      _leftCanc->setFrame(Rect(-kGradientReach, lf.minY(), active.minX() + kGradientReach, lf.height()));
      const Rect rf = _rightCanc->frame();
      // With a content width of 500 and a view 768 wide this gives 2048 + 500 - 768 = 1780; the
      // clamp keeps a very wide view from making it negative.
      const double width = std::floor(kGradientReach + _tabbedBar->contentSize().width) - bounds().width();
      _rightCanc->setFrame(Rect(active.maxX(), rf.minY(), std::max(0.0, width), rf.height()));
    }
    const double stripWidth = _tabbedBar->bounds().width();
    // A tab hidden past the right edge is scrolled just into view: one ending at 900 in a strip
    // 768 wide gives an offset of 132.
    if (active.maxX() > stripWidth + _tabbedBar->contentOffset().x)
      _tabbedBar->setContentOffset({active.maxX() - stripWidth, 0});
    if (_tabbedBar->contentOffset().x > active.maxX()) _tabbedBar->setContentOffset({active.minX(), 0});
  });
}

// Swaps the content view and asks the new one for its data through "OnRequestData". Each call asks
// again, even for the view already shown, so callers skip it when no reload is wanted.
void qmxTabView::setActiveViewIndex(int64_t index) {
  if (_ayTabViews.empty()) return;
  if (index < 0 || static_cast<size_t>(index) >= _ayTabViews.size()) index = static_cast<int64_t>(_ayTabViews.size() - 1);
  _nActiveViewIndex = index;
  const std::shared_ptr<View> view = _ayTabViews[static_cast<size_t>(index)];
  std::vector<std::shared_ptr<View>> previous;
  // Collected into a list of its own, because removing the views below changes the subviews being
  // walked.
  for (const auto& shown : _tabbedView->subviews())
    if (shown != view) previous.push_back(shown);

  view->setAlpha(0);
  _tabbedView->addSubview(view);
  view->setFrame(_tabbedView->bounds());
  platform::Animation::animate(kSwitchSeconds, 0, platform::AnimationCurve::EaseInOut, [&] {
    for (const auto& old : previous) old->setAlpha(0);
    view->setAlpha(1);
  });
  // The view shown again is among neither: it must stay.
  for (const auto& old : previous) old->removeFromSuperview();
  qmxperformSelector(view, "OnRequestData");
}

void qmxTabView::selectButtonAtIndex(View& button) {
  // Holds a reference to this view until the method returns, since the delegate told below may
  // drop the last other one.
  const auto keep = sharedView();
  const int64_t index = getQmxIndex(button);
  if (index != _nActiveBarIndex) {
    setActiveBarIndex(index);
    setActiveViewIndex(index);
  }
  sendSwitch();
}

// The delegate hears of the close while the tab is still in place, so it can still look at the
// view. If it removes the tab itself, the lookup at the end finds nothing and no second removal
// happens.
void qmxTabView::closeButtonAtIndex(View& button) {
  const auto keep = sharedView();
  const int64_t index = getQmxIndex(button);
  if (index < 0 || static_cast<size_t>(index) >= _ayTabViews.size()) return;
  const std::shared_ptr<View> closing = _ayTabViews[static_cast<size_t>(index)];
  if (auto delegate = qmxdelegate_.lock()) {
    // The former value is put back afterwards, so a close started from inside the delegate call
    // does not clear the outer one.
    const std::shared_ptr<View> outer = std::exchange(_closingView, closing);
    delegate->qmxTabView_didCloseItem(*this, closing);
    _closingView = outer;
  }
  // The delegate may have closed or moved tabs meanwhile: the tab is found again by its view.
  if (const int now = GetViewIndex(closing); now >= 0) RemoveViewAtIndex(now);
}

// Takes the same position out of both lists to keep them parallel. The stored indexes are not
// renumbered here, so a caller that leaves tabs behind must do that.
void qmxTabView::detachTab(size_t k) {
  _ayButtonViews[k]->removeFromSuperview();
  _ayTabViews[k]->removeFromSuperview();
  _ayButtonViews.erase(_ayButtonViews.begin() + static_cast<ptrdiff_t>(k));
  _ayTabViews.erase(_ayTabViews.begin() + static_cast<ptrdiff_t>(k));
}

void qmxTabView::RemoveViewAtIndex(int64_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _ayTabViews.size() ||
      static_cast<size_t>(index) >= _ayButtonViews.size())
    return;
  const auto keep = sharedView();
  const auto k = static_cast<size_t>(index);
  // Closing the active tab shows its neighbour (the one before it, or the next for the
  // first) before the tab goes, so the content area is never empty; a tab closed before
  // the active one moves the active index down.
  int64_t active = _nActiveBarIndex;
  const bool neighbourShown = index == _nActiveBarIndex && _ayTabViews.size() > 1;
  if (neighbourShown) {
    // Closing active tab 2 shows tab 1, which stays at 1. Closing active tab 0 shows the view at
    // 1, which moves to 0 once the tab is detached, so the index kept differs from the one shown.
    setActiveViewIndex(index > 0 ? index - 1 : 1);
    active = index > 0 ? index - 1 : 0;
  } else if (index < _nActiveBarIndex) {
    // With tab 3 active, closing tab 1 leaves the active one at 2.
    active -= 1;
  }
  detachTab(k);

  // With no tab left there is nothing to activate, so this path ends without telling the delegate
  // of a switch.
  if (_ayTabViews.empty()) {
    if (_leftCanc) _leftCanc->setHidden(true);
    if (_rightCanc) _rightCanc->setHidden(true);
    _tabbedBar->setContentSize({0, _tabbedBar->contentSize().height});
    return;
  }

  double x = 0;
  int64_t counter = 0;
  platform::Animation::animate(kSwitchSeconds, 0, platform::AnimationCurve::EaseInOut, [&] {
    for (const auto& container : _ayButtonViews) {
      // Container and both buttons get their new position together; a stale index on a button
      // would select or close the wrong tab.
      setQmxIndex(*container, counter);
      if (auto close = closeButtonOf(*container)) setQmxIndex(*close, counter);
      if (auto title = titleButtonOf(*container)) setQmxIndex(*title, counter);
      const double width = container->frame().width();
      container->setFrame(Rect(x, 0, width, kRelaidTabHeight));
      x += width + kTabGap;
      ++counter;
    }
  });
  for (size_t i = 0; i < _ayTabViews.size(); ++i) setQmxIndex(*_ayTabViews[i], static_cast<int64_t>(i));
  // Reads the last container's frame after the block above has laid the tabs out again, so the
  // scrollable width shrinks with them.
  _tabbedBar->setContentSize({_ayButtonViews.back()->frame().maxX(), _tabbedBar->contentSize().height});

  active = std::clamp<int64_t>(active, 0, static_cast<int64_t>(_ayTabViews.size() - 1));
  // The neighbour shown above has just been asked for its data: showing it once more would
  // ask twice for one close. Any other close shows the active view again, which reloads.
  const auto& next = _ayTabViews[static_cast<size_t>(active)];
  if (neighbourShown && next->superview() == _tabbedView) {
    _nActiveViewIndex = active;
  } else {
    setActiveViewIndex(active);
  }
  setActiveBarIndex(active);
  sendSwitch();
}

void qmxTabView::RemoveAllViews() {
  const auto keep = sharedView();
  // Closed one by one from the last, as taps on their close buttons would be; only the tabs
  // there at the start, so a delegate that opens tabs while told of closes cannot keep it going.
  const std::vector<std::shared_ptr<View>> closing = _ayTabViews;
  for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
    // Looked up afresh for each view, because the delegate may have closed some of them or shifted
    // their positions.
    const int i = GetViewIndex(*it);
    if (i < 0) continue;
    if (auto close = closeButtonOf(*_ayButtonViews[static_cast<size_t>(i)])) closeButtonAtIndex(*close);
  }
  while (!_ayTabViews.empty()) detachTab(_ayTabViews.size() - 1);
  // Repeated here because tabs the delegate opened meanwhile are detached directly, without a
  // close notice and without passing through RemoveViewAtIndex, which otherwise hides the
  // gradients.
  if (_leftCanc) _leftCanc->setHidden(true);
  if (_rightCanc) _rightCanc->setHidden(true);
  _tabbedBar->setContentSize({0, _tabbedBar->contentSize().height});
}

// Passes no view along; the delegate can ask GetActiveTabView for the current one. Does nothing
// once the delegate is gone.
void qmxTabView::sendSwitch() {
  if (auto delegate = qmxdelegate_.lock()) delegate->qmxTabView_didSwitchItem(*this, nullptr);
}
