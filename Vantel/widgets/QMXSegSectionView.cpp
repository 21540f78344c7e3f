/*
 * Owns a single segment view and stands between it and the screen's delegate. Titles, border
 * colour and the separator flag are kept in the header, so they can be set before there is a
 * segment view; the first usable frame creates it from them. Later frames and layout passes only
 * resize or recolour that same view. A tap comes back through the delegate method at the end,
 * which passes it on with the header as sender.
 */
#include "Vantel/widgets/QMXSegSectionView.h"

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/Font.h"

using platform::Color;
using platform::Rect;

std::shared_ptr<QMXSegSectionView> QMXSegSectionView::initWithFrame(const Rect& frame,
                                                                    const std::vector<std::string>& items,
                                                                    std::weak_ptr<qmxSegmentViewDelegate> delegate) {
  return View::create<QMXSegSectionView>(frame, items, std::move(delegate));
}

// The flag records that a choice was made, even an empty one, so clearing the delegate before the
// build also stops the construction delegate from taking its place.
void QMXSegSectionView::setQmxDelegate(std::weak_ptr<qmxSegmentViewDelegate> delegate) {
  qmxDelegate_ = std::move(delegate);
  qmxDelegateSet_ = true;
}

void QMXSegSectionView::setFrame(const Rect& frame) {
  if (frame.isNull() || frame.isEmpty()) return;
  View::setFrame(frame);
  setBackgroundColor(Color::clear());
  const Rect r(0, 0, frame.width(), frame.height());
  // Built once: later frames skip this block and go straight to the resize and recolour below.
  if (!segControl_) {
    auto segment = QMXSegmentView::initWithFrame(r, ayItems_.value_or(std::vector<std::string>{}));
    segment->setBorderWidth(kBorderWidth);
    segment->setTextFont(platform::Font::named(g_nsFontName.get(), kTitleFontSize));
    segment->setBackgroundColor(Color::clear());
    segment->setColor(qmxThemeBackgroundColorSection());
    segment->setSelectedColor(qmxThemeBackgroundColorSectionSel());
    segment->setTextColor(qmxThemeTextColorForSection());
    segment->setSelTextolor(qmxThemeTextColorForSectionSel());
    // Has to come before the rebuild below, which copies this colour into the border of each new
    // segment.
    segment->setBorderColor(pBordColor_.value_or(qmxThemeBorderColorGrid()));
    // A delegate the owner set before the first frame stays; only an unset one takes
    // the delegate given at construction.
    if (!qmxDelegateSet_) qmxDelegate_ = qmxdelegate_;
    // The segment view holds the header weakly while the header owns the segment view, so the two
    // don't keep each other alive.
    segment->setQmxDelegate(std::static_pointer_cast<QMXSegSectionView>(sharedView()));
    segment->setBSepLine(bSepLine_);
    // The builder gives its first segments no borders; a rebuild does when asked.
    if (bSepLine_ && ayItems_ && !ayItems_->empty()) segment->SetSegmentViewItems(*ayItems_);
    // Selecting applies the normal and selected fonts and backgrounds, which setSelectedColor
    // alone only stores, and places the indicator.
    segment->setCurrentSelected(0);
    addSubview(segment);
    segControl_ = segment;
  }
  // These calls also run right after the build: a rebuild for separators makes new buttons without
  // title colours, and they get them here.
  segControl_->setFrame(r);
  segControl_->setColor(qmxThemeBackgroundColorSection());
  segControl_->setSelectedColor(qmxThemeBackgroundColorSectionSel());
  segControl_->setTextColor(qmxThemeTextColorForSection());
  segControl_->setSelTextolor(qmxThemeTextColorForSectionSel());
}

void QMXSegSectionView::layoutSubviews() {
  View::layoutSubviews();
  applyThemeColours();
}

// Unlike a repeated setFrame, this also renews the border colour, so a pBordColor changed after
// the build shows at the next layout pass.
void QMXSegSectionView::applyThemeColours() {
  if (!segControl_) return;
  segControl_->setColor(qmxThemeBackgroundColorSection());
  segControl_->setSelectedColor(qmxThemeBackgroundColorSectionSel());
  segControl_->setTextColor(qmxThemeTextColorForSection());
  segControl_->setSelTextolor(qmxThemeTextColorForSectionSel());
  segControl_->setBorderColor(pBordColor_.value_or(qmxThemeBorderColorGrid()));
}

void QMXSegSectionView::SetSegmentViewItems(const std::vector<std::string>& items) {
  ayItems_ = items;
  if (!segControl_) return;
  // Set before the rebuild because new segments read the border colour as they are made. With no
  // colour of its own, the header leaves the one the segment view has.
  if (pBordColor_) segControl_->setBorderColor(pBordColor_);
  segControl_->SetSegmentViewItems(items);
}

int64_t QMXSegSectionView::getCurrentIndex() const {
  return segControl_ ? static_cast<int64_t>(segControl_->currentSelected()) : -1;
}

void QMXSegSectionView::setCurrentSelect(int64_t index) {
  if (!segControl_) return;
  // Refreshed before selecting, since the selection paints the indicator with this colour.
  segControl_->setSelTextolor(qmxThemeTextColorForSectionSel());
  // A negative index selects nothing and reads back unchanged: the segment view keeps it as
  // the unsigned index it wraps to, past every segment.
  segControl_->setCurrentSelected(static_cast<size_t>(index));
}

std::shared_ptr<platform::Button> QMXSegSectionView::GetCurrentSelBtn() const {
  return segControl_ ? segControl_->GetCurrentSelBtn() : nullptr;
}

// Segments already on screen keep their look; the flag counts when segments are next built.
void QMXSegSectionView::setBSepLine(bool on) {
  bSepLine_ = on;
  if (segControl_) segControl_->setBSepLine(on);
}

void QMXSegSectionView::qmxSegmentView_didSelectAtIndex(platform::View& sender, int64_t index) {
  // Only the header's own segment view is listened to. Before the build the pointer is null, so no
  // sender matches.
  if (&sender != segControl_.get()) return;
  if (auto delegate = qmxDelegate()) delegate->qmxSegmentView_didSelectAtIndex(*this, index);
}
