// The report and detail layouts, on a phone and on a tablet: fixed arrangements the host
// calls itself with the rectangle to fill. Their views are found by tag, not by member,
// and some tags are those of the type layouts, so they stand apart from both.
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/bars/QMXUIBaseTitleViewOldParts.h"

using namespace qmxTitleBarParts;

// Looks for the back tag first, so a back button made by the type layout is reused. A view found
// this way is only moved: picture and action are chosen when the button is made.
std::shared_ptr<Button> QMXUIBaseTitleViewOld::reportBackButton(const Rect& r) {
  const auto image = imageQmxNamed(nType_ == 0x102 ? "QMXLogo.png" : "QMXnavbarbackbg.png");
  const Size s = imageSizeOr(image, {51, 30});
  const Rect frame(r.minX() + 5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height));
  if (auto existing = viewWithTag(kTagBack); existing && existing.get() != this) {
    existing->setFrame(frame);
    return std::dynamic_pointer_cast<Button>(existing);
  }
  auto button = customButton();
  setQmxBackgroundImage(*button, image);
  button->setFrame(frame);
  button->setTag(kTagBack);
  // Type 0x102 shows the logo in this place, and the logo gets no action here.
  if (nType_ != 0x102) {
    if (auto owner = pDelegate()) button->addTarget(owner, "OnReturnBack", ControlEvent::TouchUpInside);
  }
  addSubview(button);
  return button;
}

// Shares its tag with the right button of the type layout, so a button already there is moved
// instead of covered by a second one. addStock decides picture and action only for a new button.
std::shared_ptr<Button> QMXUIBaseTitleViewOld::searchButtonAt(const Rect& r, bool addStock) {
  const auto image = imageQmxNamed(addStock ? "QMXAddButton.png" : "QMXnavbarsearch.png");
  const Size s = imageSizeOr(image, {48, 30});
  const Rect frame(r.width() - s.width - 5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height));
  if (auto existing = viewWithTag(kTagRightButton); existing && existing.get() != this) {
    existing->setFrame(frame);
    return std::dynamic_pointer_cast<Button>(existing);
  }
  auto button = customButton();
  button->setTag(kTagRightButton);
  setQmxBackgroundImage(*button, image);
  button->setFrame(frame);
  if (addStock) {
    if (auto owner = pDelegate()) button->addTarget(owner, "OnBtnAddStock:", ControlEvent::TouchUpInside);
  } else {
    // Search goes through the bar's own handler, while adding a stock goes straight to the owner.
    button->addTarget(self(), "OnBtnSearch:", ControlEvent::TouchUpInside);
  }
  addSubview(button);
  return button;
}

void QMXUIBaseTitleViewOld::DealWithReportTitle_iphone(const Rect& rect) {
  reportBackButton(rect);
  const Rect frame(rect.minX() + (rect.width() - 150) / 2, rect.minY() + (rect.height() - 30) / 2, 150, 30);
  // Null means the label was already there, so the fitting is set once, on the label just made.
  if (auto created = placeReportTitle(frame, TextAlignment::Center)) created->setAdjustsFontSizeToFitWidth(true);
  // Type 0x201, compared whole, gets the add button in place of search.
  if (bShowSearchBar_) searchButtonAt(rect, nType_ == 0x201);
}

// Returns the label only when this call made it, so that a caller can finish its setup. An
// existing label is just moved and keeps its text and alignment.
std::shared_ptr<Label> QMXUIBaseTitleViewOld::placeReportTitle(const Rect& frame, TextAlignment alignment) {
  if (auto label = viewWithTag(kTagReportTitle); label && label.get() != this) {
    label->setFrame(frame);
    return nullptr;
  }
  auto created = barLabel(frame, bold(18), alignment);
  created->setText(nsTitle_);
  created->setTag(kTagReportTitle);
  addSubview(created);
  return created;
}

void QMXUIBaseTitleViewOld::DealWithDetailTitle_iphone(const Rect& rect) {
  reportBackButton(rect);
  // Only this exact type gets the stock title and the arrows; other types have just the back
  // button and, if wanted, search.
  if (nType_ == 0x2111) {
    const Rect frame(rect.minX() + (rect.width() - 160) / 2, rect.minY() + (rect.height() - 35) / 2, 160, 35);
    auto label = taggedIn<Label>(*this, kTagDetailTitle);
    // The tag search may return the bar itself, which must not be resized as if it were the label.
    if (label && label.get() != static_cast<View*>(this)) {
      label->setFrame(frame);
    } else {
      label = barLabel(frame, bold(19), TextAlignment::Center);
      label->setAdjustsFontSizeToFitWidth(true);
      label->setTag(kTagDetailTitle);
      addSubview(label);
    }
    // Set for a found label as well as a new one, so a change of stock shows at the next layout.
    label->setText(nsStockName_ + " " + nsStockCode().value_or(""));
    const Rect l = label->frame();
    const std::shared_ptr<Object> owner = pDelegate();
    for (const bool left : {true, false}) {
      const auto image = imageQmxNamed(left ? "QMXArrow_Left.png" : "QMXArrow_Right.png");
      const double w = imageSizeOr(image, {}).width;
      // Each arrow is twice as wide as its picture, for an easier touch. With the label from 80 to
      // 240 and a picture 20 wide, the left arrow covers 55 to 95, reaching 15 into the label, and
      // the right one 245 to 285.
      const Rect arrowFrame(left ? l.minX() - (w + 5) : l.minX() + l.width() + 5, l.minY(), nn(2 * w), l.height());
      const int64_t tag = left ? kTagArrowLeft : kTagArrowRight;
      if (auto existing = viewWithTag(tag); existing && existing.get() != this) {
        // A found arrow keeps the picture and target it was made with; only its place follows the
        // label.
        existing->setFrame(arrowFrame);
        continue;
      }
      auto arrow = customButton();
      arrow->setContentMode(platform::ContentMode::Center);
      setQmxImage(*arrow, image);
      arrow->setTag(tag);
      arrow->setFrame(arrowFrame);
      if (owner) arrow->addTarget(owner, left ? "OnBtnPreStock:" : "OnBtnNextStock:", ControlEvent::TouchUpInside);
      addSubview(arrow);
    }
  }
  if (bShowSearchBar_) searchButtonAt(rect, false);
}

void QMXUIBaseTitleViewOld::DealWithReportTitle(const Rect& rect) {
  DealSearchBar(rect);
  placeReportTitle(Rect(rect.minX() + (rect.width() - 150) / 2, rect.minY() + (rect.height() - 30) / 2, 150, 30),
                   TextAlignment::Center);
}

void QMXUIBaseTitleViewOld::DealWithDetailTitle(const Rect& rect) {
  DealSearchBar(rect);
  const std::shared_ptr<Object> owner = pDelegate();
  // The edit button belongs to this exact type. It calls the bar's handler, which turns the tap
  // into a command.
  if (nType_ == 0x104) {
    const Rect frame(rect.minX() + 5, rect.minY() + 6, 50, 32);
    if (auto edit = viewWithTag(kTagEditButton); edit && edit.get() != this) {
      edit->setFrame(frame);
    } else {
      auto button = customButton();
      button->setFrame(frame);
      button->setTag(kTagEditButton);
      button->setShowsTouchWhenHighlighted(true);
      setQmxBackgroundImage(*button, imageQmxNamed("QMXNavButtonBG.png"));
      button->setFont(regular(14));
      setQmxTitle(*button, "编辑");
      setQmxTitleColor(*button, Color::whiteColor());
      button->addTarget(self(), "OnEditUserStock:", ControlEvent::TouchUpInside);
      button->setContentMode(platform::ContentMode::Center);
      addSubview(button);
    }
  }

  // The report title is centred over the left view's width only, while the stock title further
  // down is centred over the whole rectangle. A negative width counts as 0.
  const Rect leftPart(rect.minX(), rect.minY(), nn(nLeftViewWidth_), rect.height());
  placeReportTitle(leftPart, TextAlignment::Center);

  // The left group's back button carries the same tag: it stays the back button, and
  // the full-screen button is a view of its own.
  std::shared_ptr<Button> full;
  for (const auto& sub : subviews()) {
    // Walks the direct subviews because a tag search stops at its first match, which could be
    // firstBtn_. A tagged view that is not a button gives null here, and the loop goes on.
    if (sub->tag() == kTagBack && sub != firstBtn_) full = std::dynamic_pointer_cast<Button>(sub);
    if (full) break;
  }
  if (!full) {
    full = customButton();
    full->setTag(kTagBack);
    full->setContentMode(platform::ContentMode::Center);
    if (owner) full->addTarget(owner, "OnBtnFullScreen:", ControlEvent::TouchUpInside);
    addSubview(full);
  }
  // Runs for a found button as well as a new one, so it follows every change of the left width.
  placeFullScreenButton(*full, leftPart, rect.minY(), rect.height());

  const Rect titleRect(rect.minX() + (rect.width() - 200) / 2, rect.minY() + (rect.height() - 35) / 2, 200, 35);
  auto stock = taggedIn<Label>(*this, kTagDetailTitle);
  if (stock) {
    stock->setFrame(titleRect);
  } else {
    stock = barLabel(titleRect, bold(18), TextAlignment::Center);
    stock->setAdjustsFontSizeToFitWidth(true);
    stock->setTag(kTagDetailTitle);
    addSubview(stock);
  }
  stock->setText(nsStockName_ + " " + nsStockCode().value_or(""));

  for (const bool left : {true, false}) {
    const auto image = imageQmxNamed(left ? "QMXArrow_Left.png" : "QMXArrow_Right.png");
    const double w = imageSizeOr(image, {}).width;
    // The left arrow ends inside the title and the right one starts 5 beyond it, as in the phone
    // form.
    const Rect frame = left ? Rect(titleRect.minX() - 5 - w, titleRect.minY(), 2 * w, titleRect.height())
                            : Rect(titleRect.minX() + titleRect.width() + 5, titleRect.minY(), 2 * w, titleRect.height());
    const int64_t tag = left ? kTagArrowLeft : kTagArrowRight;
    // The type layout uses the same arrow tags, so its arrows are moved here rather than doubled.
    if (auto existing = viewWithTag(tag); existing && existing.get() != this) {
      existing->setFrame(frame);
      continue;
    }
    auto arrow = customButton();
    arrow->setTag(tag);
    arrow->setContentMode(platform::ContentMode::Center);
    setQmxImage(*arrow, image);
    arrow->setFrame(frame);
    if (owner) arrow->addTarget(owner, left ? "OnBtnPreStock:" : "OnBtnNextStock:", ControlEvent::TouchUpInside);
    addSubview(arrow);
  }
}

void QMXUIBaseTitleViewOld::DealWithDefaultTitle(const Rect& rect) {
  // Moved 20 to the right with the width unchanged, and aligned left, unlike the centred report
  // titles.
  placeReportTitle(rect.offsetBy(20, 0), TextAlignment::Left);
}

void QMXUIBaseTitleViewOld::DealSearchBar(const Rect& rect) {
  // With the switch off nothing is made or moved; a search bar from an earlier call stays as it
  // is.
  if (!bShowSearchBar_) return;
  // The x is taken from the width alone, as the report and detail forms place it.
  const double x = rect.width() - 160 - 15 - (bHasCloseBtn_ ? 40 : 0);
  // A width of 1024 puts the bar at 1024 - 160 - 15 = 849, or at 809 when 40 is kept free for the
  // close button.
  const Rect searchRect(x, rect.minY() + (rect.height() - 28) / 2, 160, 28);
  // The search bar is made once and then only moved, so repeated layouts do not stack new ones.
  if (pSearchBar_) {
    pSearchBar_->setFrame(searchRect);
  } else {
    pSearchBar_ = makeSearchBar(searchRect, false);
  }
}
