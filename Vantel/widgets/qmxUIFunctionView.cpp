/*
 * Places a row of buttons, their separators, a fixed button and an arrow inside one frame. New
 * buttons are only stored when handed over; setFrame computes the widths and puts them on the bar,
 * so a frame must follow each new list. Later layout passes just refresh the look of switches and
 * separators without moving them. Selection works on the same stored list and is independent of
 * geometry.
 */
#include "Vantel/widgets/qmxUIFunctionView.h"

#include <algorithm>
#include <cmath>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/AffineTransform.h"

using platform::Button;
using platform::Rect;

namespace {

// Gives null for a plain button and for an empty pointer, which lets callers skip both with one
// test.
qmxUISwitch* asSwitch(const std::shared_ptr<Button>& button) { return dynamic_cast<qmxUISwitch*>(button.get()); }

}  // namespace

std::shared_ptr<platform::View> qmxUIFunctionView::separator(size_t index) const {
  return index < separators_.size() ? separators_[index] : nullptr;
}

// The list may hold empty slots: with four buttons and no separator lines only index 3 is placed,
// and slots 0 to 2 stay null. Readers must therefore test the entry as well as the size.
void qmxUIFunctionView::placeSeparator(size_t index, const Rect& frame) {
  if (index >= separators_.size()) separators_.resize(index + 1);
  std::shared_ptr<View>& line = separators_[index];
  if (!line) {
    line = View::create(frame);
    line->setTag(kSeparatorTagBase + static_cast<int64_t>(index));
    line->setBackgroundColor(qmxThemeBorderColorGrid());
    addSubview(line);
  }
  line->setFrame(frame);
  line->setHidden(false);
}

void qmxUIFunctionView::setFrame(const Rect& frame) {
  if (frame.isNull() || frame.isEmpty()) return;
  QMXUIBaseView::setFrame(frame);
  const double W = bounds().width();
  const double H = bounds().height();
  const double y = bounds().minY();
  const double h = bNeedSepLine_ ? H - 1 : H;
  const size_t n = ayBtnData_.size();
  // A bar narrower than its fixed button and arrow leaves the buttons no room, never a
  // negative width.
  const double area = std::max(0.0, W - nFixBtnWidth_ - nArrowWidth_);
  // With W 320, a fixed button of 40 and an arrow of 8, four buttons share 272, so b is 68.
  // Separator lines take one point of each share, leaving b at 67.
  double b = n == 0 ? 0 : static_cast<float>(area / static_cast<double>(n));
  if (bNeedSepLine_) b = std::max(0.0, b - 1);

  for (const auto& view : subviews())
    if (view->tag() == kHiddenTag) view->setHidden(true);
  // Only the separators this layout places show; a longer earlier list leaves none behind.
  for (const auto& line : separators_)
    if (line) line->setHidden(true);

  double x = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::shared_ptr<Button>& button = ayBtnData_[i];
    // The extra half point makes the button reach slightly under its right edge: with b 67 it ends
    // at 67.5, while the separator starts at 67 and the next button at 68.
    button->setFrame(Rect(x, y, static_cast<float>(b + 0.5), h));
    if (qmxUISwitch* on = asSwitch(button)) on->showChecked();
    addSubview(button);
    if (bNeedSepLine_) {
      placeSeparator(i, Rect(x + b, y, 1, h));
      x += b + 1;
    } else if (i + 1 == n) {
      // Without separator lines only the last button gets one, short and vertically centred: for h
      // 44 it starts 13 points down.
      placeSeparator(i, Rect(x + b, y + (h - kShortSeparatorHeight) / 2, 1, kShortSeparatorHeight));
      x += b + 1;
    } else {
      x += b;
    }
  }

  if (fixBtn_) {
    fixBtn_->setFrame(Rect(W - nFixBtnWidth_ - nArrowWidth_, y, nFixBtnWidth_ + nArrowWidth_, h));
    fixBtn_->setShowsTouchWhenHighlighted(true);
    fixBtn_->setBackgroundColor(platform::Color::red());
    fixBtn_->showChecked();
    // Found by identity: a tag of 0 (the bar's own, often) must not keep it off the bar.
    if (fixBtn_->superview().get() != this) addSubview(fixBtn_);
  }

  // The arrow shares the fixed button's centre: for W 320, widths 40 and 8, the button spans 272
  // to 320 and the arrow 292 to 300, both centred on 296.
  const Rect arrow(W - nArrowWidth_ - nFixBtnWidth_ / 2, y + (H - kArrowHeight) / 2, nArrowWidth_, kArrowHeight);
  // An arrow supplied by the host is kept with its own images; only one made here gets these.
  if (!fixArrow_) {
    fixArrow_ = View::create<qmxUISwitch>(arrow);
    fixArrow_->setYesImage(imageQmxNamed("2.png"));
    fixArrow_->setNoImage(imageQmxNamed("qmxFixArrow.png"));
    fixArrow_->showChecked();
    fixArrow_->setUserInteractionEnabled(false);
    addSubview(fixArrow_);
  }
  // The comparison is exact, so an arrow turned by some other angle gets the upright frame.
  const platform::AffineTransform& turn = fixArrow_->transform();
  if (turn == platform::AffineTransform::rotation(M_PI / 2) || turn == platform::AffineTransform::rotation(-M_PI / 2))
    fixArrow_->setFrame(Rect(arrow.minX(), arrow.minY(), kArrowHeight, nArrowWidth_));
  else
    fixArrow_->setFrame(arrow);
  if (fixArrow_->superview().get() != this) addSubview(fixArrow_);
  bringSubviewToFront(fixArrow_);
}

void qmxUIFunctionView::layoutSubviews() {
  QMXUIBaseView::layoutSubviews();
  const size_t n = ayBtnData_.size();
  for (size_t i = 0; i < n; ++i) {
    if (qmxUISwitch* on = asSwitch(ayBtnData_[i])) on->showChecked();
    if ((bNeedSepLine_ || i + 1 == n) && i < separators_.size() && separators_[i])
      separators_[i]->setBackgroundColor(qmxThemeBorderColorGrid());
  }
}

// Null entries are dropped here because the other methods dereference the stored buttons
// unchecked. A button that has meanwhile moved to another view is left there.
void qmxUIFunctionView::setAyBtnData(const std::vector<std::shared_ptr<Button>>& buttons) {
  for (const auto& button : ayBtnData_)
    if (button->superview().get() == this) button->removeFromSuperview();
  if (fixBtn_ && fixBtn_->superview().get() == this) fixBtn_->removeFromSuperview();
  ayBtnData_.clear();
  for (const auto& button : buttons)
    if (button) ayBtnData_.push_back(button);
}

// The bar holds itself alive for the whole call, since a report may release its last outside
// owner.
void qmxUIFunctionView::setBtnState(const std::shared_ptr<Button>& button) {
  const std::shared_ptr<Object> keep = shared_from_this();
  // A copy: a switch's report may change the list.
  const auto list = ayBtnData_;
  // A handler that answers its report with setBtnState again (the usual wiring of a
  // tap) has only real changes reported, so the round ends there. Restyling where
  // nothing changes stays silent.
  const bool nested = bReporting_;
  bReporting_ = true;
  // The chosen switch is set even when already checked, but only in the outermost call; otherwise
  // a matching state is merely redrawn.
  const auto apply = [nested](qmxUISwitch& on, bool checked, bool always) {
    if ((always && !nested) || on.checked() != checked) on.setChecked(checked);
    else on.showChecked();
  };
  qmxUISwitch* chosen = asSwitch(button);
  if (chosen) apply(*chosen, true, true);
  for (const auto& other : list)
    if (qmxUISwitch* on = asSwitch(other); on && on != chosen) apply(*on, false, false);
  // Restores the earlier value instead of false, so a finished inner call does not make the outer
  // one look finished too.
  bReporting_ = nested;
}

std::shared_ptr<Button> qmxUIFunctionView::setBtnSelectWithFunctionID(int64_t functionId) const {
  for (const auto& button : ayBtnData_)
    if (button->tag() == functionId) return button;
  return nullptr;
}
