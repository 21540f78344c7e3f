// The tablet layout by type bits (left button, left-part title with the full-screen
// button, centred title, arrows, search bar) and the type setter, which lays a tablet bar
// out at once and on a phone only shows or hides the detail layout's views.
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/bars/QMXUIBaseTitleViewOldParts.h"
#include "platform/ui/SearchBar.h"

using namespace qmxTitleBarParts;

// ---- tablet layout ----

void QMXUIBaseTitleViewOld::setNType(int type) {
  nType_ = type;
  // On a tablet each call lays the whole bar out again. On a phone only the rows below act, and
  // they match the whole type rather than its bits, so a type without a row leaves the views as
  // they were.
  if (isPad()) {
    setTitleType_iPad(type);
    return;
  }
  // The detail layout's views shown or hidden by the whole type; 4371 is that layout's
  // full-screen button here, so it follows the table like the others.
  struct Row {
    int type;
    bool back, detailTitle, leftArrow, rightArrow, edit;
  };
  static const Row kRows[] = {
      {0x2001, false, true, false, false, false},
      {0x101, false, false, false, false, false},
      {0x501, false, false, false, false, false},
      {0x2111, true, true, true, true, false},
      {0x104, true, true, true, true, true},
  };
  for (const Row& row : kRows) {
    if (row.type != type) continue;
    showTagged(*this, kTagBack, row.back);
    showTagged(*this, kTagDetailTitle, row.detailTitle);
    showTagged(*this, kTagArrowLeft, row.leftArrow);
    showTagged(*this, kTagArrowRight, row.rightArrow);
    showTagged(*this, kTagEditButton, row.edit);
  }
}

// Each hex digit of the type picks one part, from the lowest: left button, arrows, search bar,
// centred title, left part. For example 0x12111 gives the back button (1), both arrows (0x10), the
// search bar (0x100), a title of stock name and code (0x2000) and the full-screen button with the
// left title (0x10000). Views are made on first need and then reused, so each block must also undo
// what an earlier type left behind.
void QMXUIBaseTitleViewOld::setTitleType_iPad(int type) {
  Rect r = bounds();
  // With empty bounds nothing is placed, though setNType has already stored the type; the layout
  // needs another call once the bar has a size.
  if (r.isEmpty()) return;
  if (platform::Environment::current().systemMajorVersion() >= 7) {
    // From system version 7 on, the top 20 points are left free and every part is placed in the
    // rest: a bar 64 high gives y 20 and height 44.
    r = Rect(r.minX(), r.minY() + 20, r.width(), nn(r.height() - 20));
  }
  const std::shared_ptr<Object> owner = pDelegate();

  const int left = type & 0xF;
  if (left > 0) {
    if (!firstBtn_) {
      firstBtn_ = customButton();
      firstBtn_->setShowsTouchWhenHighlighted(true);
      addSubview(firstBtn_);
    }
    firstBtn_->setHidden(false);
    Button& button = *firstBtn_;
    button.setFrame(Rect(5, r.minY() + 6, 51, 30));
    // Of the left digits only 1 (back), 2 (logo) and 4 (edit) have a button; any other non-zero
    // digit hides it again. The one button serves all three, so its old actions are cleared before
    // a new one is bound, or a tap would also run the action of the earlier type.
    if (left == 4) {
      clearActions(button);
      setQmxBackgroundImage(button, imageQmxNamed("QMXNavButtonBG.png"));
      button.setFont(regular(14));
      setQmxTitle(button, "编辑");
      setQmxTitleColor(button, Color::whiteColor());
      button.setTag(0);
      button.addTarget(self(), "OnEditUserStock:", ControlEvent::TouchUpInside);
      button.setContentMode(platform::ContentMode::Center);
    } else if (left == 1 || left == 2) {
      clearActions(button);
      const auto image = imageQmxNamed(left == 1 ? "QMXnavbarbackbg.png" : "QMXLogo.png");
      const Size s = imageSizeOr(image, {51, 30});
      // Centres the image's own height in the bar: 30 points in a 44 point area starting at y 20
      // gives y 27. The 51 by 30 size stands in when there is no image.
      button.setFrame(Rect(5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height)));
      setQmxBackgroundImage(button, image);
      setQmxTitle(button, "");
      if (left == 1) {
        button.setTag(kTagBack);
        bindOwner(button, owner, "OnReturnBack");
      } else {
        button.setTag(0);
        button.addTarget(self(), "OnContactUS:", ControlEvent::TouchUpInside);
      }
    } else {
      button.setHidden(true);
    }
  } else if (firstBtn_) {
    firstBtn_->setHidden(true);
  }

  const Rect leftPart(r.minX(), r.minY(), nn(nLeftViewWidth_), r.height());
  auto leftTitle = leftTitlelabel();
  // The left label is made only when the left part has a width, but an existing one is always
  // moved and given the current title. Whether it stays visible is settled further down, by the
  // left-part digit.
  if (leftTitle) {
    leftTitle->setFrame(leftPart);
  } else if (nLeftViewWidth_ > 0) {
    leftTitle = barLabel(leftPart, bold(18), TextAlignment::Center);
    leftTitle->setAdjustsFontSizeToFitWidth(true);
    leftTitlelabel_ = leftTitle;
    addSubview(leftTitle);
  }
  if (leftTitle) {
    leftTitle->setText(nsTitle_);
    leftTitle->setHidden(false);
  }

  const int leftPartGroup = type & 0xF0000;
  auto full = fullBtn();
  if (leftPartGroup > 0) {
    if (!full) {
      full = customButton();
      full->setShowsTouchWhenHighlighted(true);
      fullBtn_ = full;
      addSubview(full);
    }
    full->setHidden(false);
  }
  // Any non-zero digit has made sure of the button above, so it can be used here without a check.
  // Only 0x10000 keeps it visible. Without an owner it shows but has no action, as the old ones
  // were just cleared.
  if (leftPartGroup == 0x10000) {
    full->setContentMode(platform::ContentMode::Center);
    clearActions(*full);
    if (owner) full->addTarget(owner, "OnBtnFullScreen:", ControlEvent::TouchUpInside);
    placeFullScreenButton(*full, leftPart, r.minY(), r.height());
    full->setHidden(false);
  } else {
    // The left-part title shows only together with the full-screen button.
    if (full) full->setHidden(true);
    if (leftTitle) leftTitle->setHidden(true);
  }

  const int title = type & 0xF000;
  const Rect titleRect(r.minX() + (r.width() - 160) / 2, r.minY() + (r.height() - 35) / 2, 160, 35);
  if (title == 0x1000 || title == 0x2000) {
    // This call must leave titlelabel_ set, since the label is used right after it without a
    // check.
    placeTitleLabel(titleRect, 18);
    const std::string code = nsStockCode().value_or("");
    // Type 0x2000 falls back to the plain title only when both name and code are empty; with just
    // one of them the joining space stays in the text.
    if (title == 0x2000 && (!nsStockName_.empty() || !code.empty())) {
      titlelabel_->setText(nsStockName_ + " " + code);
    } else {
      titlelabel_->setText(nsTitle_);
    }
  } else if (titlelabel_) {
    titlelabel_->setHidden(true);
  }

  auto previous = secondBtn();
  auto next = thirdBtn();
  if ((type & 0xF0) == 0x10) {
    // The arrows are placed from the title label's frame, so this block has to run after the title
    // block. A hidden label still gives its last frame, and with no label at all the empty
    // rectangle is used.
    const Rect tf = titlelabel_ ? titlelabel_->frame() : Rect();
    const auto leftImage = imageQmxNamed("QMXArrow_Left.png");
    const auto rightImage = imageQmxNamed("QMXArrow_Right.png");
    const double aw = imageSizeOr(leftImage, {}).width;
    const double bw = imageSizeOr(rightImage, {}).width;
    for (const bool isLeft : {true, false}) {
      auto& member = isLeft ? secondBtn_ : thirdBtn_;
      // The members hold the arrows weakly, so the local pointer keeps a new button alive until it
      // has been added as a subview.
      auto button = member.lock();
      if (!button) {
        button = customButton();
        button->setShowsTouchWhenHighlighted(true);
        button->setContentMode(platform::ContentMode::Center);
        setQmxImage(*button, isLeft ? leftImage : rightImage);
        member = button;
        addSubview(button);
      }
      button->setFrame(isLeft ? Rect(tf.minX() - 5 - aw, tf.minY(), 2 * aw, tf.height())
                              : Rect(tf.minX() + tf.width() + 5, tf.minY(), 2 * bw, tf.height()));
      clearActions(*button);
      bindOwner(*button, owner, isLeft ? "OnBtnPreStock:" : "OnBtnNextStock:");
      button->setHidden(false);
    }
  } else {
    if (previous) previous->setHidden(true);
    if (next) next->setHidden(true);
  }

  const int right = type & 0xF00;
  if (right == 0x100 || right == 0x200) {
    if (!bShowSearchBar_) return;
    // Keeps 15 points free at the right end, and 40 more for the close button: a width of 768 puts
    // the field at x 593, or at 553 with that button.
    const double x = r.width() - 160 - 15 - (bHasCloseBtn_ ? 40 : 0);
    const Rect searchRect(x, r.minY() + (r.height() - 28) / 2, 160, 28);
    if (pSearchBar_) {
      pSearchBar_->setFrame(searchRect);
    } else {
      pSearchBar_ = makeSearchBar(searchRect, true);
    }
    pSearchBar_->setHidden(false);
  } else if (pSearchBar_) {
    pSearchBar_->setHidden(!bShowSearchBar_);
  }
}

void QMXUIBaseTitleViewOld::placeFullScreenButton(Button& button, const Rect& leftPart, double y, double height) {
  const auto image = imageQmxNamed("QMXFullScreenBtn.png");
  if (image) {
    const Size s = image->size();
    // The image's right edge lies 10 points inside the left part: for a part from 0 to 200 and an
    // image 30 wide, x is 160. Without an image the button spans the full height from 160 to 204.
    button.setFrame(Rect(leftPart.minX() + leftPart.width() - s.width - 10, y + (height - s.height) / 2, s.width, s.height));
  } else {
    button.setFrame(Rect(leftPart.minX() + leftPart.width() - 40, y, 44, nn(height)));
  }
  setQmxImage(button, image);
}

std::shared_ptr<SearchBar> QMXUIBaseTitleViewOld::makeSearchBar(const Rect& rect, bool translucent) {
  auto bar = View::create<SearchBar>(rect);
  bar->setAutocorrectionType(platform::AutocorrectionType::No);
  bar->setAutocapitalizationType(platform::AutocapitalizationType::None);
  bar->setPlaceholder(std::string(kSearchPlaceholder));
  // shared_from_this needs the title view to be owned by a shared pointer already, so this must
  // not run from its constructor.
  bar->setDelegate(std::static_pointer_cast<QMXUIBaseTitleViewOld>(shared_from_this()));
  // Only the field shows over the title bar: the bar's own background is made clear.
  if (translucent && platform::Environment::current().systemMajorVersion() >= 7) bar->setTranslucent(true);
  bar->setTintColor(Color::clear());
  bar->setBarTintColor(Color::clear());
  bar->setBackgroundImage(qmxCreateImageWithColor(Color::clear()));
  addSubview(bar);
  return bar;
}
