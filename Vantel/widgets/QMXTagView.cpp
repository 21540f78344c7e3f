/*
 * Turns item strings into a strip of buttons with a marker under the selected one. Data, font size
 * and default index are only stored by their setters; setFrame reads them, reuses or makes a
 * button per tag, and refills ayButton_, whose positions are the indices used everywhere else.
 * Taps and selections from code then share one path: restyle the buttons, slide the marker, tell
 * the delegate. nDefaultSelectIndex_ is both the initial choice and the running selection, so a
 * new layout keeps what was last chosen.
 */
#include "Vantel/widgets/QMXTagView.h"

#include <algorithm>
#include <set>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Animation.h"

using platform::Button;
using platform::ControlState;
using platform::Rect;
using platform::Size;

namespace {

Size markerSize() {
  // A missing image counts as an empty size, so layout goes on without room for a marker.
  const auto image = imageQmxNamed(QMXTagView::kMarkerImage);
  return image ? image->size() : Size{};
}

}  // namespace

std::vector<QMXTagView::Item> QMXTagView::validItems() const {
  std::vector<Item> items;
  if (!ayData_) return items;
  std::set<int64_t> seen;
  for (const std::string& text : *ayData_) {
    const size_t bar = text.find('|');
    // A bar in first place is accepted and gives an empty title.
    if (text.empty() || bar == std::string::npos) continue;
    const size_t end = text.find('|', bar + 1);
    // The tag runs from the first bar to the second, or to the end of the text when there is no
    // second: "Name|12|x" gives title "Name" and tag 12, and the third field is ignored.
    Item item{text.substr(0, bar), platform::intValue(text.substr(bar + 1, end == std::string::npos ? end : end - bar - 1))};
    // One button per tag: a second item with the same tag would move the first one's.
    if (!seen.insert(item.tag).second) continue;
    items.push_back(std::move(item));
  }
  return items;
}

platform::Font QMXTagView::tagFont(bool selected) const {
  // The selected tag is two points larger, 16 for the initial size of 14. A size that is not above
  // 0 falls back to the default, as a font needs a positive one.
  const double size = selected ? fFontSize_ + 2 : fFontSize_;
  return platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
}

std::shared_ptr<Button> QMXTagView::buttonForTag(int64_t tag) const {
  auto it = buttons_.find(tag);
  return it == buttons_.end() ? nullptr : it->second;
}

void QMXTagView::setFrame(const Rect& frame) {
  if (frame.isNull() || frame.isEmpty()) return;
  View::setFrame(frame);
  setBackgroundColor(qmxThemeBackgroundColorTagView());
  const std::vector<Item> items = validItems();
  ayButton_.clear();
  // Everything made so far is hidden first, and the loop below shows again the buttons whose tags
  // are still in the data. The others stay in the table for reuse.
  for (const auto& [tag, button] : buttons_) button->setHidden(true);
  if (items.empty()) {
    if (selectedSegmentLayer_) selectedSegmentLayer_->setHidden(true);
    return;
  }
  const auto image = imageQmxNamed(kMarkerImage);
  const Size marker = image ? image->size() : Size{};
  const double W = frame.width();
  const double H = frame.height();
  // The early return above guarantees at least one item, so this never divides by zero.
  const double s = W / static_cast<double>(items.size());
  // The marker is never wider than one button's share.
  const double mw = std::min(marker.width, s);
  // A marker taller than the strip leaves the buttons no height, never a negative one.
  const double buttonHeight = std::max(0.0, H - marker.height);
  const std::weak_ptr<QMXTagView> self = std::static_pointer_cast<QMXTagView>(sharedView());
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    std::shared_ptr<Button> button = buttonForTag(item.tag);
    if (!button) {
      button = Button::buttonWithType(platform::ButtonType::Custom);
      button->setFont(tagFont(false));
      // The button owns this action, so a strong pointer to itself would keep it alive for good;
      // the strip is held weakly for the same reason.
      std::weak_ptr<Button> weakButton = button;
      button->addAction(
          [self, weakButton](platform::Control&) {
            auto strip = self.lock();
            auto tapped = weakButton.lock();
            if (strip && tapped) strip->OnButtonClick(tapped);
          },
          platform::ControlEvent::TouchUpInside);
      addSubview(button);
      button->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
      button->setTag(item.tag);
      buttons_[item.tag] = button;
    }
    // An index outside the items matches none, so no button shows selected.
    const bool selected = static_cast<int64_t>(i) == nDefaultSelectIndex_;
    button->setSelected(selected);
    // Font, title, frame and colours are set for reused buttons as well, since the data, the size
    // or the theme may have changed since the last layout.
    button->setFont(tagFont(selected));
    setQmxTitle(*button, item.title);
    button->setFrame(Rect(s * static_cast<double>(i), 1, s, buttonHeight));
    button->setTitleColor(qmxThemeTextColorTag(), ControlState::Normal);
    button->setTitleColor(qmxThemeTextColorTagSel(), ControlState::Selected);
    button->setHidden(false);
    ayButton_.push_back(button);
  }
  if (!selectedSegmentLayer_) {
    selectedSegmentLayer_ = platform::View::create<platform::ImageView>();
    selectedSegmentLayer_->setImage(image);
    addSubview(selectedSegmentLayer_);
  }
  selectedSegmentLayer_->setHidden(false);
  // Centres the marker in the selected share: with width 320, four items, index 2 and a marker 12
  // wide, x is 160 + (80 - 12) / 2 = 194. An index outside the items puts it beyond the strip's
  // edge.
  selectedSegmentLayer_->setFrame(Rect(s * static_cast<double>(nDefaultSelectIndex_) + (s - mw) / 2, H - marker.height,
                                       mw, marker.height));
}

void QMXTagView::layoutSubviews() {
  View::layoutSubviews();
  setBackgroundColor(qmxThemeBackgroundColorTagView());
  if (selectedSegmentLayer_) selectedSegmentLayer_->setImage(imageQmxNamed(kMarkerImage));
  // Hidden buttons are left out; setFrame gives them current colours when their tag returns.
  for (const auto& button : ayButton_) {
    button->setTitleColor(qmxThemeTextColorTag(), ControlState::Normal);
    button->setTitleColor(qmxThemeTextColorTagSel(), ControlState::Selected);
  }
}

// A null button matches none: all are shown unselected and nDefaultSelectIndex_ keeps its value.
void QMXTagView::select(const std::shared_ptr<Button>& chosen) {
  for (size_t j = 0; j < ayButton_.size(); ++j) {
    const bool on = ayButton_[j] == chosen;
    if (on) nDefaultSelectIndex_ = static_cast<int64_t>(j);
    ayButton_[j]->setSelected(on);
    ayButton_[j]->setFont(tagFont(on));
  }
}

void QMXTagView::slideMarker() {
  // With no buttons there is no slot to move to.
  if (ayButton_.empty() || !selectedSegmentLayer_) return;
  const Size marker = markerSize();
  // Divides by the buttons now shown, not by ayData, which may have been replaced since the last
  // layout.
  const double s = bounds().width() / static_cast<double>(ayButton_.size());
  const double mw = std::min(marker.width, s);
  const Rect target(s * static_cast<double>(nDefaultSelectIndex_) + (s - mw) / 2, bounds().height() - marker.height, mw,
                    marker.height);
  const std::shared_ptr<platform::ImageView> layer = selectedSegmentLayer_;
  platform::Animation::animate(kMarkerSlide, [&] { layer->setFrame(target); });
}

void QMXTagView::OnButtonClick(const std::shared_ptr<Button>& sender) {
  // Drops a button that has left the current data, which has no index to report.
  if (!sender || std::find(ayButton_.begin(), ayButton_.end(), sender) == ayButton_.end()) return;
  // Keeps the strip alive until the end even if the delegate lets go of it.
  const std::shared_ptr<Object> keep = shared_from_this();
  select(sender);
  slideMarker();
  if (auto d = delegate()) d->qmxTagView_OnButtonClick_AtIndex(*this, sender, nDefaultSelectIndex_);
}

void QMXTagView::qmxTagView_setSelectIndex(const std::shared_ptr<platform::Object>& sender, int index) {
  (void)sender;
  const std::shared_ptr<Object> keep = shared_from_this();
  std::shared_ptr<Button> chosen;
  // Checked as non-negative before the cast, which would turn a negative index into a huge one.
  if (index >= 0 && static_cast<size_t>(index) < ayButton_.size()) chosen = ayButton_[static_cast<size_t>(index)];
  select(chosen);
  slideMarker();
  // After an index that names no tag the delegate gets a null button with the previous index:
  // asking for 9 on four tags while 2 was selected reports 2, and the marker stays under tag 2.
  if (auto d = delegate()) d->qmxTagView_OnButtonClick_AtIndex(*this, chosen, nDefaultSelectIndex_);
}
