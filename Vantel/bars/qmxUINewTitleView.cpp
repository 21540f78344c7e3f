/*
 * Places a button at each end of the bar with a segment between them, and turns segment changes
 * into delegate calls. Items and segment can arrive in either order: setSegControlItems stores the
 * accepted strings, and applyItems copies their words to the segment from there or from setFrame
 * once the segment is made. The stored strings stay the source of the function ids, so doSelect
 * and getFunctionIDInSegControl both use the segment's on state as an index into them.
 */
#include "Vantel/bars/qmxUINewTitleView.h"

#include <algorithm>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/qmxUINewTitleViewDelegate.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/widgets/qmxUISegment.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"

namespace {

using platform::Rect;
using platform::Size;

constexpr size_t kWords = 2;

// An image without a positive width and height counts as no image, so a button never gets an empty
// frame from it.
Size buttonSize(const std::shared_ptr<platform::Button>& button, Size fallback) {
  if (!button) return fallback;
  const auto image = button->backgroundImageForState(platform::ControlState::Normal);
  if (!image || image->size().width <= 0 || image->size().height <= 0) return fallback;
  return image->size();
}

std::shared_ptr<platform::Button> makeButton(const Rect& frame) {
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setShowsTouchWhenHighlighted(true);
  button->setFrame(frame);
  button->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Center);
  button->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
  return button;
}

}  // namespace

void qmxUINewTitleView::setFrame(const Rect& frame) {
  // Returning before the base call keeps the previous frame and puts off making the children until
  // there is a size to lay out.
  if (frame.isEmpty()) return;
  QMXUIBaseView::setFrame(frame);
  setBackgroundColor(qmxThemeBackgroundColorTitle());

  const double W = bounds().width();
  const double H = frame.height();
  const double t = platform::Environment::current().systemVersionNumber() >= 7 ? 20 : 0;
  // With H 64 and t 20, 44 points remain: a 44-high button lands at y 20, a 30-high one at y 27.
  const double below = std::max(0.0, H - t);

  const Size left = buttonSize(pLeftBtn_, Size{kDefaultButtonWidth, kDefaultButtonHeight});
  const Rect leftFrame(0, t + (below - left.height) / 2, left.width, left.height);
  if (pLeftBtn_) {
    pLeftBtn_->setFrame(leftFrame);
  } else {
    pLeftBtn_ = makeButton(leftFrame);
    addSubview(pLeftBtn_);
  }

  // The left size is the fallback here, so it has to be worked out first.
  const Size right = buttonSize(pRightBtn_, left);
  const Rect rightFrame(W - right.width - 5, t + (below - right.height) / 2, right.width, right.height);
  if (pRightBtn_) {
    pRightBtn_->setFrame(rightFrame);
  } else {
    pRightBtn_ = makeButton(rightFrame);
    addSubview(pRightBtn_);
  }

  // The segment ends where the right button starts: with W 320 and two 45-wide buttons it runs
  // from x 40 for 230 points to x 270, which is also 320 - 45 - 5.
  const Rect segment(left.width - 5, t, std::max(0.0, W - left.width - right.width), below);
  if (pSwitch_) {
    pSwitch_->setFrame(segment);
    return;
  }
  pSwitch_ = View::create<qmxUISegment>(segment);
  pSwitch_->setSliderTextColor(colorWithRGBULong(0xF3B2B2));
  pSwitch_->setTextColor(colorWithRGBULong(0xFAFAFA));
  pSwitch_->addTarget(
      shared_from_this(),
      [](platform::Object& bar, platform::Control& sender) { static_cast<qmxUINewTitleView&>(bar).doSelect(sender); },
      platform::ControlEvent::ValueChanged);
  addSubview(pSwitch_);
  // Items given before the segment existed.
  if (aySegItem_) applyItems();
}

void qmxUINewTitleView::setSegControlItems(const std::vector<std::string>& items) {
  if (!aySegItem_) aySegItem_.emplace();
  aySegItem_->clear();
  for (const std::string& item : items) {
    // Only accepted items fill the two places, so "", "12|A", "B", "13|C", "14|D" stores "12|A"
    // and "13|C".
    if (aySegItem_->size() == kWords) break;
    if (item.empty() || platform::split(item, "|").size() < 2) continue;
    aySegItem_->push_back(item);
  }
  applyItems();
}

void qmxUINewTitleView::applyItems() {
  if (!pSwitch_ || !aySegItem_) return;
  for (size_t i = 0; i < aySegItem_->size(); ++i) {
    // Field 1 exists because setSegControlItems stores no string with fewer than two fields.
    const std::string word = platform::split((*aySegItem_)[i], "|")[1];
    if (i == 0) pSwitch_->setOnText(word);
    else pSwitch_->setOffText(word);
  }
  pSwitch_->setHidden(aySegItem_->empty());
}

void qmxUINewTitleView::setSelectSegmentIndex(int64_t index) {
  if (pSwitch_) pSwitch_->setOn(index != 0);
}

int qmxUINewTitleView::getFunctionIDInSegControl() const {
  if (!pSwitch_ || !aySegItem_) return -1;
  // Off reads item 0 and on reads item 1, in step with setSelectSegmentIndex; with a single item,
  // on has no entry and the result is -1.
  const size_t index = pSwitch_->on() ? 1 : 0;
  if (index >= aySegItem_->size()) return -1;
  const auto fields = platform::split((*aySegItem_)[index], "|");
  if (fields.size() < 2) return -1;
  return platform::intValue(fields[0]);
}

void qmxUINewTitleView::doSelect(platform::Control& sender) {
  // The address check drops events from a segment that setPSwitch has since replaced.
  if (!pSwitch_ || &sender != pSwitch_.get() || !aySegItem_) return;
  const size_t index = pSwitch_->on() ? 1 : 0;
  if (index >= aySegItem_->size()) return;
  // A copy, because the delegate may call setSegControlItems during the callback, which clears the
  // vector this string lives in.
  const std::string item = (*aySegItem_)[index];
  const auto fields = platform::split(item, "|");
  if (fields.size() < 2) return;
  // Holds the segment for the length of the callback, even if the delegate replaces pSwitch_.
  const std::shared_ptr<qmxUISegment> segment = pSwitch_;
  if (auto delegate = std::dynamic_pointer_cast<qmxUINewTitleViewDelegate>(pDelegate()))
    delegate->qmxNewTitleClick(*segment, platform::intValue(fields[0]), item);
}

// The walk starts with the given view itself, and a label's own subviews are visited too.
void qmxUINewTitleView::ChangeSegmentFont(platform::View& view) {
  if (auto* label = dynamic_cast<platform::Label*>(&view)) {
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::named(g_nsFontName.get(), 12));
  }
  // A copy: the walk must not trip over a change of the tree.
  const auto subviews = view.subviews();
  for (const auto& subview : subviews) ChangeSegmentFont(*subview);
}
