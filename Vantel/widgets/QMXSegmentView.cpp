/*
 * Builds a row of title buttons and keeps one index as the selection. Taps and selections from
 * code both go through setCurrentSelected, which stores the index and has updateBtnStates restyle
 * every button and move the indicator; only the tap path then tells the delegate. Colours and
 * fonts are stored as well as applied, because a rebuild throws the buttons away and the selection
 * that follows restores fonts and backgrounds from the stored values. Title colours are not
 * restored that way and must be set again.
 */
#include "Vantel/widgets/QMXSegmentView.h"

#include <algorithm>
#include <cmath>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TextMeasurer.h"

using platform::Button;
using platform::Color;
using platform::ControlEvent;
using platform::ControlState;
using platform::Font;
using platform::Rect;

std::shared_ptr<QMXSegmentView> QMXSegmentView::initWithFrame(const Rect& frame, const std::vector<std::string>& titles) {
  auto view = View::create<QMXSegmentView>(frame);
  // Done after creation rather than in the constructor, because build needs a shared pointer to
  // the view for the tap actions.
  view->build(titles, frame.width(), frame.height(), false);
  view->selView_ = View::create();
  // Added after the buttons so that it lies above them.
  view->addSubview(view->selView_);
  return view;
}

// Appends to btnArray_ and ayTitle_, so a caller replacing segments must empty both first. For
// width 300 and four titles each segment is 75 wide, at x 0, 75, 150 and 225, with tags 100 to
// 103.
void QMXSegmentView::build(const std::vector<std::string>& titles, double width, double height, bool borders) {
  // No titles, no segments: the width is shared among them.
  if (titles.empty()) return;
  const float w = static_cast<float>(width / static_cast<double>(titles.size()));
  // The view owns the buttons and the buttons own their actions; a strong pointer in the action
  // would close a cycle and keep the view alive.
  const std::weak_ptr<QMXSegmentView> self = std::static_pointer_cast<QMXSegmentView>(sharedView());
  for (size_t i = 0; i < titles.size(); ++i) {
    auto button = Button::buttonWithType(platform::ButtonType::Custom);
    const float x = static_cast<float>(i) * w;
    button->setFrame(Rect(x, 0, w, height));
    button->setTag(kSegmentTagBase + static_cast<int64_t>(i));
    button->setTitle(titles[i], ControlState::Normal);
    button->addAction(
        [self](platform::Control& sender) {
          if (auto view = self.lock()) view->btnAction(static_cast<Button&>(sender));
        },
        ControlEvent::TouchUpInside);
    if (borders) {
      button->layer().setBorderWidth(0.5);
      // The colour is copied now. A later setBorderColor reaches the view's layer and the
      // separators, not these segment borders.
      button->layer().setBorderColor(borderColor_.value_or(Color::clear()));
    }
    btnArray_.push_back(button);
    ayTitle_.push_back(titles[i]);
    addSubview(button);
  }
}

void QMXSegmentView::SetSegmentViewItems(const std::vector<std::string>& titles) {
  if (titles.empty()) return;
  // Clearing the array alone would leave the old buttons in the view, since it holds them as
  // subviews too.
  for (const auto& button : btnArray_) button->removeFromSuperview();
  btnArray_.clear();
  ayTitle_.clear();
  build(titles, frame().width(), frame().height(), bSepLine_);
  // The new buttons were added above the indicator and would cover it.
  if (selView_) bringSubviewToFront(selView_);
  setCurrentSelected(0);
}

void QMXSegmentView::setCurrentSelected(size_t index) {
  currentSelected_ = index;
  updateBtnStates(index);
}

Rect QMXSegmentView::indicatorFrame(const Rect& segment, size_t count, double titleWidth, double segmentBorder) {
  const double t = titleWidth;
  const double n = static_cast<double>(count);
  // The lower limit is the title's whole points, taken as at least 30, plus 10: a title of 25.7
  // gives 40, one of 52.8 gives 62.
  const double m = std::max(std::trunc(t), 30.0) + 10;
  // The width the titles would leave free is split into count + 1 parts and one is added to the
  // title. With two segments of 150 and a title of 50 this is 50 + 50 / 3, about 66.7, above the
  // limit of 60. Wide titles make the share negative, and then the limit applies.
  double w = t + (segment.width() - n * t) / (n + 1);
  if (m > w) w = m;
  double x = segment.minX() + (segment.width() - w) / 2;
  const double y = segment.minY() + segment.height() - kIndicatorHeight - segmentBorder;
  if (w > segment.width()) {
    w = segment.width() - 5;
    x += 2;
  }
  // A segment narrower than 5, such as one built in a zero frame, would give a negative width, so
  // it is held at 0.
  return Rect(x, y, std::max(0.0, w), kIndicatorHeight);
}

void QMXSegmentView::updateBtnStates(size_t index) {
  for (size_t i = 0; i < btnArray_.size(); ++i) {
    Button& button = *btnArray_[i];
    if (i != index) {
      // Fonts and colours that were never set are skipped, leaving the button as it is.
      if (normalFont_) button.setFont(*normalFont_);
      button.setSelected(false);
      if (color_) button.setBackgroundColor(color_);
      continue;
    }
    button.setSelected(true);
    if (selectedColor_) button.setBackgroundColor(selectedColor_);
    if (selectedFont_) button.setFont(*selectedFont_);
    // The title is measured in the font it shows when selected, which is larger than the normal
    // one, so that the indicator fits it.
    const Font& font = selectedFont_ ? *selectedFont_ : button.font();
    const double t =
        platform::TextMeasurer::current()->sizeOfLine(button.titleForState(ControlState::Selected), font).width;
    const Rect target = indicatorFrame(button.frame(), btnArray_.size(), t, button.layer().borderWidth());
    // A view not made by initWithFrame has no indicator; its buttons are still restyled.
    if (selView_) {
      const std::shared_ptr<View> indicator = selView_;
      platform::Animation::animate(kIndicatorSlide, [&] { indicator->setFrame(target); });
      indicator->setBackgroundColor(selTextolor_);
    }
  }
}

void QMXSegmentView::btnAction(Button& sender) {
  // The delegate may release the last outside reference to this view during the call, so it is
  // held until the method returns.
  const std::shared_ptr<Object> keep = shared_from_this();
  const int64_t index = sender.tag() - kSegmentTagBase;
  // A tag below the first segment's selects nothing, like any index past the end.
  setCurrentSelected(index < 0 ? btnArray_.size() : static_cast<size_t>(index));
  // Called after the selection is stored and shown, so the delegate sees the new state.
  if (auto delegate = qmxDelegate()) delegate->qmxSegmentView_didSelectAtIndex(*this, static_cast<int64_t>(currentSelected_));
}

std::shared_ptr<Button> QMXSegmentView::GetCurrentSelBtn() const {
  return currentSelected_ < btnArray_.size() ? btnArray_[currentSelected_] : nullptr;
}

void QMXSegmentView::reducedTitle() {
  for (size_t i = 0; i < btnArray_.size() && i < ayTitle_.size(); ++i) setQmxTitle(*btnArray_[i], ayTitle_[i]);
}

void QMXSegmentView::setColor(std::optional<Color> color) {
  color_ = std::move(color);
  // An unset colour is passed on here too, unlike in updateBtnStates, which leaves the background
  // alone.
  for (size_t i = 0; i < btnArray_.size(); ++i)
    btnArray_[i]->setBackgroundColor(i == currentSelected_ ? selectedColor_ : color_);
}

void QMXSegmentView::setTextColor(std::optional<Color> color) {
  textColor_ = std::move(color);
  // Clearing the colour only changes the stored value; the buttons keep their last title colour.
  if (!textColor_) return;
  for (const auto& button : btnArray_) button->setTitleColor(*textColor_, ControlState::Normal);
}

void QMXSegmentView::setSelTextolor(std::optional<Color> color) {
  selTextolor_ = std::move(color);
  if (selTextolor_)
    for (const auto& button : btnArray_) button->setTitleColor(*selTextolor_, ControlState::Selected);
  if (selView_) selView_->setBackgroundColor(selTextolor_);
}

void QMXSegmentView::setTextFont(const Font& font) {
  textFont_ = font;
  normalFont_ = font;
  const double size = font.pointSize() + 2;
  selectedFont_ = Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
  // The selected segment gets the normal font too; the larger one, 15 for a font of 13, returns at
  // the next selection.
  for (const auto& button : btnArray_) button->setFont(font);
}

void QMXSegmentView::setBorderWidth(double width) {
  borderWidth_ = width;
  // Only the width changes, growing from the left edge. Separators added to sepArray_ later keep
  // their own width until the next call.
  for (const auto& separator : sepArray_) {
    const Rect f = separator->frame();
    separator->setFrame(Rect(f.minX(), f.minY(), width, f.height()));
  }
  layer().setBorderWidth(width);
}

void QMXSegmentView::setBorderColor(std::optional<Color> color) {
  borderColor_ = std::move(color);
  for (const auto& separator : sepArray_) separator->setBackgroundColor(borderColor_);
  layer().setBorderColor(borderColor_.value_or(Color::clear()));
}
