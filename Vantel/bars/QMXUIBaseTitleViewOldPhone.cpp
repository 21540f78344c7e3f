// The phone layout by type bits: the left button, the title (plain, two lines, a stock or
// a picture), the middle controls and the right button, each chosen by one group of the
// type. The largest part of the bar, and the only one the configured subclass replaces.
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Vantel/bars/QMXUIBaseTitleViewOldParts.h"
#include "Vantel/bars/QMXUITitleLinesLabel.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/qmxTableGrid/qmxStockInfoMarket.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextMeasurer.h"

using namespace qmxTitleBarParts;

// ---- phone layout ----

void QMXUIBaseTitleViewOld::setTitleType(int type) {
  // A bar without an area is left untouched: views of an earlier layout keep their frames, and the
  // call has to come again once the bar has a size.
  if (bounds().isEmpty()) return;
  // The groups are masked but not shifted, so the layouts compare with values such as 0x2000. Type
  // 0x2111, for example, splits into left 1 (back), title 0x2000 (stock), middle 0x10 (stepping
  // arrows) and right 0x100 (search).
  const Rect r = workingRect();
  // The middle controls take their place from the title label: title before middle.
  layoutLeft(r, type & 0xF);
  layoutTitle(r, type & 0xF000);
  // The middle also gets the right group, because the place of its edit button depends on whether
  // a right button is asked for.
  layoutMiddle(r, type & 0xF0, type & 0xF00);
  layoutRight(r, type & 0xF00);
}

void QMXUIBaseTitleViewOld::layoutLeft(const Rect& r, int left) {
  // One button serves every left role. It is made on the first nonzero value and later only
  // restyled, so each role has to set whatever another role may have changed.
  if (left > 0) {
    if (!firstBtn_) {
      firstBtn_ = customButton();
      firstBtn_->setShowsTouchWhenHighlighted(true);
      addSubview(firstBtn_);
    }
    firstBtn_->setHidden(false);
  }
  // The values are compared whole, not bit by bit: 3 is no role and hides the button. Left 0 may
  // arrive before any button exists, so this return must stay ahead of the dereference below.
  if (left != 1 && left != 2 && left != 4 && left != 8) {
    if (firstBtn_) firstBtn_->setHidden(true);
    return;
  }
  Button& button = *firstBtn_;
  button.setFont(regular(14));
  clearActions(button);
  if (left == 1 || left == 2) {
    auto image = imageQmxNamed(left == 1 ? "QMXnavbarbackbg.png"
                               : qmxMoblieStockComm::applicationIconBadgeNumber() > 0 ? "QMXLogo+1.png"
                                                                                     : "QMXLogo.png");
    Size s = imageSizeOr(image, {51, 30});
    // A picture taller than the bar shrinks to its height and keeps its proportions: 102 x 60 in a
    // bar 30 high becomes 51 x 30. The test for a height above zero protects the division.
    if (s.height > r.height() && s.height > 0) s = {s.width * r.height() / s.height, r.height()};
    button.setFrame(Rect(r.minX() + (left == 1 ? 5 : 0), r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height)));
    setQmxBackgroundImage(button, image);
    // An image button: a title of an earlier role must not show over it.
    setQmxTitle(button, "");
    if (left == 1) {
      // The report and detail layouts look for this tag, so within this layout only the back role
      // carries it; the other left roles reset it to 0.
      button.setTag(kTagBack);
      bindOwner(button, pDelegate(), "OnReturnBack");
    } else {
      // The logo goes through the bar's own handler, which falls back to a command when the owner
      // has no contact method.
      button.setTag(0);
      button.addTarget(self(), "OnContactUS:", ControlEvent::TouchUpInside);
    }
    return;
  }
  button.setFrame(Rect(r.minX() + 5, r.minY() + 6, 50, 32));
  setQmxBackgroundImage(button, imageQmxNamed("QMXNavButtonBG.png"));
  setQmxTitle(button, left == 4 ? "编辑" : "市场");
  setQmxTitleColor(button, Color::whiteColor());
  button.setContentMode(platform::ContentMode::Center);
  button.setTag(0);
  button.addTarget(self(), left == 4 ? "OnEditUserStock:" : "OnReportMarket:", ControlEvent::TouchUpInside);
}

void QMXUIBaseTitleViewOld::layoutTitle(const Rect& r, int title) {
  if (title == 0x4000) {
    // The picture view covers the full bounds, not the working rectangle the other groups are
    // placed in. Only its frame and visibility are handled here.
    if (auto iv = imageView()) {
      iv->setFrame(bounds());
      iv->setHidden(false);
    } else {
      auto created = View::create<ImageView>(bounds());
      imageView_ = created;
      addSubview(created);
    }
    // The picture is the title: a text title of an earlier type must not show through it.
    if (titlelabel_) titlelabel_->setHidden(true);
    return;
  }
  if (auto iv = imageView()) iv->setHidden(true);
  // Centred at a fixed size: in a working area 320 wide starting at 0 the label runs from x 90 to
  // 230. The middle controls read this frame afterwards.
  const Rect frame(r.minX() + (r.width() - 140) / 2, r.minY() + (r.height() - 35) / 2, 140, 35);
  placeTitleLabel(frame, 19);
  if (title == 0x2000) {
    layoutStockTitle();
  } else {
    // The icon and the badge are children of the same title label and would stay visible when a
    // stock title gives way to a plain one. The two text lines are left to showTitleText.
    hideStockMarks();
    setTitleNormal();
  }
}

void QMXUIBaseTitleViewOld::setTitleNormal() { showTitleText(nsTitle_); }

// Text with the marker goes to the two line labels, other text to the title label itself. Only the
// first two parts are used: a title split into three loses the third.
void QMXUIBaseTitleViewOld::showTitleText(const std::string& title) {
  if (!titlelabel_) return;
  const std::vector<std::string> parts = split(title, kLineBreak);
  if (parts.size() >= 2) {
    showTwoLines(parts[0], parts[1]);
    return;
  }
  titlelabel_->setText(title);
  // A stock shown by the stock title keeps its lines.
  const bool stockShown =
      (nType_ & 0xF000) == 0x2000 && (!nsStockName_.empty() || !nsStockCode().value_or("").empty());
  if (stockShown) return;
  // The lines of an earlier two-line or stock title would cover the one-line text.
  for (int64_t tag : {kTagFirstLine, kTagSecondLine}) {
    // A tag search can return the view it starts from, so the comparison keeps the title label
    // from hiding itself.
    if (auto line = titlelabel_->viewWithTag(tag); line && line != titlelabel_) line->setHidden(true);
  }
}

void QMXUIBaseTitleViewOld::hideStockMarks() {
  if (!titlelabel_) return;
  for (int64_t tag : {kTagMarketIcon, kTagBadgeText, kTagBadgeBackground}) {
    if (auto mark = titlelabel_->viewWithTag(tag); mark && mark != titlelabel_) mark->setHidden(true);
  }
}

// Finds or makes one of the two lines inside the title label, which must already exist. The first
// line takes the upper two thirds, the second the rest: a label 35 high gives about 23.3 and 11.7.
std::shared_ptr<Label> QMXUIBaseTitleViewOld::titleLine(int64_t tag) {
  const double w = nn(titlelabel_->frame().width());
  const double h = nn(titlelabel_->frame().height());
  const bool first = tag == kTagFirstLine;
  const Rect frame = first ? Rect(0, 0, w, 2 * h / 3) : Rect(0, 2 * h / 3, w, h / 3);
  auto line = taggedIn<Label>(*titlelabel_, tag);
  if (line && line.get() != titlelabel_.get()) {
    // The frame is set again on every call because layoutStockTitle narrows the second line to the
    // width of the code; a two-line title that follows needs the full width back.
    line->setFrame(frame);
    return line;
  }
  line = barLabel(frame, regular(first ? 17 : 11), TextAlignment::Center);
  line->setTag(tag);
  line->setAdjustsFontSizeToFitWidth(true);
  if (!first) line->setTextColor(Color::lightText());
  titlelabel_->addSubview(line);
  return line;
}

void QMXUIBaseTitleViewOld::showTwoLines(const std::string& first, const std::string& second) {
  auto top = titleLine(kTagFirstLine);
  auto bottom = titleLine(kTagSecondLine);
  top->setText(first);
  bottom->setText(second);
  // A one-line title may have hidden both lines, so setting their texts is not enough to show
  // them.
  top->setHidden(false);
  bottom->setHidden(false);
}

// The font size counts only when the label is first made; later calls move the existing label and
// show it again.
void QMXUIBaseTitleViewOld::placeTitleLabel(const Rect& frame, double fontSize) {
  if (titlelabel_) {
    titlelabel_->setFrame(frame);
  } else {
    // It holds the two lines of the two-line and stock titles: one text at a time.
    titlelabel_ = barLabel<QMXUITitleLinesLabel>(frame, bold(fontSize), TextAlignment::Center);
    titlelabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(titlelabel_);
  }
  // A picture title hides the label, so every text title has to bring it back.
  titlelabel_->setHidden(false);
}

// Shows name above code, with a market icon and a badge beside the code. The widths are worked out
// first, so that code, icon and badge can be centred as one group, and the views are placed
// afterwards from left to right. Needs the title label placed by placeTitleLabel.
void QMXUIBaseTitleViewOld::layoutStockTitle() {
  Label& title = *titlelabel_;
  const double w = nn(title.frame().width());
  const double h = nn(title.frame().height());
  auto first = titleLine(kTagFirstLine);

  // The status is read, never written back: the host's value holds for every layout.
  int64_t status = nStatus_;
  std::string iconName;
  double iconWidth = 0;
  double badgeWidth = 0;
  if (nStockType_ > 0) {
    const bool hongKong = MakeHKMarket(static_cast<int32_t>(nStockType_));
    if (hongKong) {
      iconName = "QMXHKIcon.png";
      // At most 12 and cut to a whole number: a label 35 high gives 35 / 3 = 11.67, so 11.
      iconWidth = std::trunc(std::min(h / 3, 12.0));
    } else {
      // Outside Hong Kong the icon depends on the third and fourth hex digits of the status:
      // 0x0100 or 0x1000 shows it, 0x0011 does not.
      if ((status & 0xF000) || (status & 0x0F00)) {
        iconName = "QMXRZRQIcon.png";
        iconWidth = std::trunc(std::min(h / 3, 12.0));
      }
      // Buy and sell marks are for Hong Kong stocks only.
      status = 0;
    }
    if (status > 0) badgeWidth = 30;
  }

  // Measured in the font titleLine gives the second line. If the two differ, the code no longer
  // fits the width reserved for it and the icon sits at the wrong distance.
  const double codeWidth = std::trunc(
      platform::TextMeasurer::current()->sizeOfLine(nsStockCode().value_or(""), regular(11)).width);
  // Example in a label 140 wide: code 30, icon 11 and badge 30 make 30 + 5 + 11 + 5 + 30 = 81, so
  // the code starts at 29.5, the icon at 64.5 and the badge at 80.5. The badge ends at 110.5,
  // which leaves 29.5 on the right too.
  const double total = iconWidth > 0 || badgeWidth > 0 ? codeWidth + 5 + iconWidth + 5 + badgeWidth : codeWidth;
  auto second = titleLine(kTagSecondLine);
  // Replaces the full-width frame titleLine has just set, since the icon is placed from the right
  // end of this line.
  second->setFrame(Rect((w - total) / 2, 2 * h / 3, nn(codeWidth), h / 3));

  auto icon = taggedIn<ImageView>(title, kTagMarketIcon);
  auto badgeText = taggedIn<Label>(title, kTagBadgeText);
  auto badgeBack = title.viewWithTag(kTagBadgeBackground);
  bool badgeShown = false;
  if (nStockType_ > 0) {
    const Rect line = second->frame();
    const double iw = std::min(iconWidth, 12.0);
    // The picture is at most 12 x 9: an icon width of 11 gives 11 x 9, and a width of 0 gives an
    // empty frame.
    const double ih = std::min(iconWidth, 9.0);
    const Rect iconFrame(line.minX() + line.width() + 5, line.minY() + (line.height() - ih) / 2, nn(iw), nn(ih));
    if (!icon) {
      icon = View::create<ImageView>(iconFrame);
      icon->setTag(kTagMarketIcon);
      title.addSubview(icon);
    } else {
      icon->setFrame(iconFrame);
    }
    // An empty name clears the picture, so the icon of the stock shown before does not stay.
    icon->setImage(iconName.empty() ? nullptr : imageQmxNamed(iconName));

    if (status > 0) {
      const Rect badge(iconFrame.minX() + iconWidth + 5, iconFrame.minY(), nn(badgeWidth), iconFrame.height());
      const Font badgeFont = bold(9);
      // The background is added before the text, which therefore lies on top of it.
      if (!badgeBack) {
        badgeBack = View::create(badge);
        badgeBack->setTag(kTagBadgeBackground);
        badgeBack->setBackgroundColor(colorWithQmxRGBStr("187,46,37"));
        title.addSubview(badgeBack);
      } else {
        badgeBack->setFrame(badge);
      }
      const double lineHeight = platform::TextMeasurer::current()->lineHeight(badgeFont);
      // Shifts the text by half the difference in height: with a badge 9 high and a line height of
      // 11 it moves up by 1.
      const Rect textFrame = badge.offsetBy(0, (badge.height() - lineHeight) / 2);
      if (!badgeText) {
        badgeText = View::create<Label>(textFrame);
        badgeText->setTag(kTagBadgeText);
        badgeText->layer().setCornerRadius(2);
        badgeText->setBackgroundColor(Color::clear());
        badgeText->setAdjustsFontSizeToFitWidth(true);
        badgeText->setFont(badgeFont);
        badgeText->setTextColor(colorWithQmxRGBStr("254,226,142"));
        badgeText->setTextAlignment(TextAlignment::Center);
        badgeText->setText("可买卖");
        title.addSubview(badgeText);
      } else {
        badgeText->setFrame(textFrame);
      }
      // The lowest hex digit marks buying, the next one selling and the two above them margin.
      // 0x11 shows the text for both, 0x01 buying only, 0x10 selling only; 0x0100 alone leaves the
      // badge without words.
      const bool buy = (status & 0x000F) != 0;
      const bool sell = (status & 0x00F0) != 0;
      const bool margin = (status & 0xFF00) != 0;
      badgeShown = buy || sell || margin;
      if (buy && sell) {
        badgeText->setText("可买卖");
      } else if (buy) {
        badgeText->setText("可买");
      } else if (sell) {
        badgeText->setText("可卖");
      } else if (margin) {
        badgeText->setText("");
      }
    }
  }
  // A status of no known group shows no badge rather than a stale one.
  if (icon) icon->setHidden(nStockType_ <= 0);
  if (badgeText) badgeText->setHidden(!badgeShown);
  if (badgeBack) badgeBack->setHidden(!badgeShown);

  const std::string code = nsStockCode().value_or("");
  // A name or a code alone is enough for the two lines, and the missing one is set to empty text.
  // With neither, the title label shows nsTitle_ itself and both lines are hidden.
  if (!nsStockName_.empty() || !code.empty()) {
    first->setText(nsStockName_);
    second->setText(code);
    first->setHidden(false);
    second->setHidden(false);
  } else {
    title.setText(nsTitle_);
    first->setHidden(true);
    second->setHidden(true);
    title.setHidden(false);
  }
}

// Two layers work together: tagged arrow buttons carry the pictures, and plain buttons without a
// picture widen the touch area over the title. The right pair serves both stepping and editing,
// and middle_ records which role had it last.
void QMXUIBaseTitleViewOld::layoutMiddle(const Rect& r, int middle, int right) {
  const Rect t = titlelabel_ ? titlelabel_->frame() : Rect();
  const std::shared_ptr<Object> owner = pDelegate();
  auto leftArrow = taggedIn<Button>(*this, kTagArrowLeft);
  auto rightButton = taggedIn<Button>(*this, kTagArrowRight);
  auto tapLeft = secondBtn();
  auto tapRight = thirdBtn();
  // The member is a weak reference, so the bar's view tree keeps the button alive; the local
  // pointer holds it until addSubview has taken it.
  const auto makeTap = [this](std::weak_ptr<Button>& member) {
    auto tap = customButton();
    tap->setContentMode(platform::ContentMode::Center);
    member = tap;
    addSubview(tap);
    return tap;
  };
  const auto makeTagged = [this](int64_t tag, const std::shared_ptr<const Image>& image) {
    auto button = customButton();
    button->setTag(tag);
    button->setContentMode(platform::ContentMode::Center);
    setQmxImage(*button, image);
    addSubview(button);
    return button;
  };

  if (middle == 0x10) {
    const auto leftImage = imageQmxNamed("QMXArrow_Left.png");
    if (!leftArrow) leftArrow = makeTagged(kTagArrowLeft, leftImage);
    // A newly made arrow may have no width yet and takes the picture's; afterwards it keeps the
    // width it has.
    const double aw = nn(leftArrow->frame().width() > 0 ? leftArrow->frame().width()
                                                        : imageSizeOr(leftImage, {}).width);
    leftArrow->setFrame(Rect(t.minX() - aw, t.minY(), aw, t.height()));
    if (!tapLeft) tapLeft = makeTap(secondBtn_);
    // The two touch areas meet in the middle of the title. With the title from 90 to 230 and
    // arrows 20 wide, the left one covers 70 to 160 and the right one 160 to 250.
    tapLeft->setFrame(Rect(t.minX() - aw, t.minY(), nn(aw + t.width() / 2), t.height()));

    // The right arrow's tag is shared with the edit-my-stocks button: take the arrow's
    // picture and width back when that button held it.
    const auto rightImage = imageQmxNamed("QMXArrow_Right.png");
    if (!rightButton) rightButton = makeTagged(kTagArrowRight, rightImage);
    if (middle_ != Middle::Stepping) setQmxImage(*rightButton, rightImage);
    const double bw = nn(middle_ == Middle::Stepping && rightButton->frame().width() > 0
                             ? rightButton->frame().width()
                             : imageSizeOr(rightImage, rightButton->frame().size).width);
    rightButton->setFrame(Rect(t.minX() + t.width(), t.minY(), bw, t.height()));
    if (!tapRight) tapRight = makeTap(thirdBtn_);
    // The edit role marks this same button with kTagEditArea, so stepping has to take the mark
    // away.
    tapRight->setTag(0);
    tapRight->setFrame(Rect(t.minX() + t.width() / 2, t.minY(), nn(t.width() / 2 + bw), t.height()));

    // Cleared before binding: the right pair may still hold the edit action, and one tap would
    // then both edit and step.
    for (Button* b : {leftArrow.get(), tapLeft.get(), rightButton.get(), tapRight.get()}) {
      clearActions(*b);
      b->setHidden(false);
    }
    // Arrow and touch area get the same action, so it does not matter which of them receives the
    // tap.
    bindOwner(*tapLeft, owner, "OnBtnPreStock:");
    bindOwner(*leftArrow, owner, "OnBtnPreStock:");
    bindOwner(*tapRight, owner, "OnBtnNextStock:");
    bindOwner(*rightButton, owner, "OnBtnNextStock:");
    middle_ = Middle::Stepping;
    return;
  }

  // Stepping controls never stay behind a type that does not step.
  if (leftArrow) leftArrow->setHidden(true);
  if (tapLeft) tapLeft->setHidden(true);

  if (middle == 0x40) {
    Rect e = t;
    const auto image = imageQmxNamed("QMXEditUserStock.png");
    if (image && image->size().height > 0) {
      // Centres the picture's height on the title: 24 high beside a title 35 high starts 5.5
      // lower. Without a picture the title's own height stays.
      e = Rect(t.minX(), t.minY() + (t.height() - image->size().height) / 2, image->size().width, image->size().height);
    }
    if (!rightButton) {
      e.size.width = imageSizeOr(image, {}).width;
      rightButton = makeTagged(kTagArrowRight, image);
    } else {
      if (middle_ != Middle::Editing) setQmxImage(*rightButton, image);
      e.size.width = image ? image->size().width : rightButton->frame().width();
    }
    e.size.width = nn(e.width());
    // The button goes to the right edge when no right button is asked for, or when the search
    // switch is set. In a bar 320 wide a picture 30 wide then starts at 285; otherwise it starts
    // 15 inside the end of the title, at 215 for a title ending at 230.
    const bool rightEdge = QMXCSystermConfig::valueOf(&QMXCSystermConfig::bNSearchFunc) || right == 0;
    e.origin.x = rightEdge ? r.width() - e.width() - 5 : t.minX() + t.width() - 15;
    rightButton->setFrame(e);
    if (!tapRight) tapRight = makeTap(thirdBtn_);
    tapRight->setTag(kTagEditArea);
    tapRight->setFrame(e);
    for (Button* b : {rightButton.get(), tapRight.get()}) {
      clearActions(*b);
      b->setHidden(false);
    }
    bindOwner(*tapRight, owner, "OnBtnEditUserStock:");
    bindOwner(*rightButton, owner, "OnBtnEditUserStock:");
    middle_ = Middle::Editing;
    return;
  }

  if (tapRight) tapRight->setHidden(true);
  if (rightButton) rightButton->setHidden(true);
  // Forgetting the role makes the next stepping or edit layout load its picture into the shared
  // button again.
  middle_ = Middle::None;
}

void QMXUIBaseTitleViewOld::layoutRight(const Rect& r, int right) {
  // One row for each right value. With fixedSize the fallback is the size whatever the picture
  // measures; toOwner binds the owner directly instead of a handler of the bar; remake asks for a
  // new button; a fontSize of 0 leaves the font as it is.
  struct Role {
    int value;
    const char* image;
    Size fallback;
    bool fixedSize;
    const char* title;
    double fontSize;
    int64_t tag;
    const char* action;
    bool toOwner;
    bool remake;
  };
  static const Role kRoles[] = {
      {0x100, "QMXnavbarsearch.png", {48, 30}, false, "", 0, kTagRightButton, "OnBtnSearch:", false, false},
      {0x200, "QMXAddButton.png", {48, 30}, false, "", 0, kTagRightButton, "OnBtnAddStock:", false, false},
      {0x300, "QMXNoAccount.png", {48, 30}, false, "", 14, kTagAccount, "OnBtnUserInfo:", false, false},
      {0x400, "QMXTabButtonBg.png", {48, 30}, true, "设置", 0, 0, "OnSetButton:", false, true},
      {0x500, "QMXFuncButtonBg.png", {45, 44}, true, "功能", 13, 0, "onFunction:", false, true},
      {0x800, "QMXReturnBack.png", {48, 30}, false, "", 0, kTagRightButton, "OnReturnBack", true, false},
  };
  const Role* role = nullptr;
  // The group is compared as a whole, so a combination such as 0x600 matches no row and hides the
  // button.
  for (const Role& candidate : kRoles) {
    if (candidate.value == right) role = &candidate;
  }
  if (!role) {
    if (fourthBtn_) fourthBtn_->setHidden(true);
    return;
  }
  // The switch that turns the search off leaves the right button as it is.
  if ((right == 0x100 || right == 0x200) && QMXCSystermConfig::valueOf(&QMXCSystermConfig::bNSearchFunc)) return;

  // A new button drops what the code below does not reset. The 0x400 row sets no font, for
  // example, and would otherwise keep the size 13 of a 0x500 button.
  if (role->remake && fourthBtn_) {
    fourthBtn_->removeFromSuperview();
    fourthBtn_.reset();
  }
  if (!fourthBtn_) {
    fourthBtn_ = customButton();
    fourthBtn_->setShowsTouchWhenHighlighted(true);
    addSubview(fourthBtn_);
  }
  Button& button = *fourthBtn_;
  const auto image = imageQmxNamed(role->image);
  const Size s = role->fixedSize ? role->fallback : imageSizeOr(image, role->fallback);
  // Placed from the right: a picture 48 wide in an area of width 320 starts at 320 - 48 - 5 = 267.
  button.setFrame(Rect(r.width() - s.width - 5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height)));
  // A button kept from another right value takes this value's picture, tag and action.
  clearActions(button);
  setQmxBackgroundImage(button, image);
  setQmxTitle(button, role->title);
  if (role->fontSize > 0) button.setFont(regular(role->fontSize));
  button.setTag(role->tag);
  if (role->toOwner) {
    bindOwner(button, pDelegate(), role->action);
  } else {
    button.addTarget(self(), role->action, ControlEvent::TouchUpInside);
  }
  // A right value without a row may have hidden the button earlier.
  button.setHidden(false);
}
