/*
 * Builds title bars for phone and tablet and checks the views, frames and owner calls that a type
 * value leads to. The type is a set of hexadecimal digits: from the right they choose the left
 * button, the middle controls, the right button, the title form and the tablet's left part. On the
 * phone a new type is followed by setFrame, which lays the bar out again even with the same frame;
 * on the tablet the type setter does so itself. Taps end in a shared owner that logs them, and
 * take() hands the log over and empties it.
 */
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/Vantel/bars/TitleBarFixture.h"

namespace {

using barstest::Log;
using platform::Button;
using platform::ControlState;
using platform::Rect;
using platform::View;
using Bar = QMXUIBaseTitleViewOld;

class QMXUIBaseTitleViewOldTest : public barstest::TitleBarFixture {};

// Gives null both when no view has the tag and when the one found is not a button, so callers that
// may meet either check the result first.
std::shared_ptr<Button> tagged(Bar& bar, int64_t tag) { return std::dynamic_pointer_cast<Button>(bar.viewWithTag(tag)); }

// ---- phone layout by type ----

TEST_F(QMXUIBaseTitleViewOldTest, PhoneTypesBuildTheirButtonsAndTitleAt320By64) {
  // The trailing underscore keeps the name apart from the Button alias, which the check lambda
  // further down still needs.
  struct Button_ {
    const char* image;  // background image; "" for none
    const char* title;
    int64_t tag;
    Rect frame;
  };
  struct Case {
    const char* why;
    int type;
    int badge = 0;
    bool searchOff = false;
    std::optional<Button_> left;   // nothing: no left button, or a hidden one
    std::optional<Button_> right;  // nothing: no right button, or a hidden one
    // A title 140 wide is centred in 320, (320 - 140) / 2 = 90. Vertically the bar leaves out the
    // top 20 points and centres in the other 44: 20 + (44 - 35) / 2 = 24.5.
    Rect title = Rect(90, 24.5, 140, 35);
  };
  // Right buttons end 5 short of the edge, so x follows from the width: 320 - 5 - 36 = 279 for
  // search, 320 - 5 - 48 = 267 for settings. Left buttons start at 5 except the logo, which starts
  // at 0. Heights are centred like the title: 30 gives y 27, 32 gives 26 and the full 44 gives 20.
  const Case cases[] = {
      {"back and search", 0x0101, 0, false, Button_{"QMXnavbarbackbg.png", "", 4371, Rect(5, 27, 44, 30)},
       Button_{"QMXnavbarsearch.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"logo without a badge number", 0x0102, 0, false, Button_{"QMXLogo.png", "", 0, Rect(0, 27, 60, 30)},
       Button_{"QMXnavbarsearch.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"logo with a badge number", 0x0102, 3, false, Button_{"QMXLogo+1.png", "", 0, Rect(0, 27, 60, 30)},
       Button_{"QMXnavbarsearch.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"edit", 0x0104, 0, false, Button_{"QMXNavButtonBG.png", "编辑", 0, Rect(5, 26, 50, 32)},
       Button_{"QMXnavbarsearch.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"market", 0x0108, 0, false, Button_{"QMXNavButtonBG.png", "市场", 0, Rect(5, 26, 50, 32)},
       Button_{"QMXnavbarsearch.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"edit my stocks and search", 0x0140, 0, false, std::nullopt,
       Button_{"QMXnavbarsearch.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"search switched off", 0x0100, 0, true, std::nullopt, std::nullopt},
      {"add stock", 0x0200, 0, false, std::nullopt, Button_{"QMXAddButton.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"account", 0x0300, 0, false, std::nullopt, Button_{"QMXNoAccount.png", "", 3313, Rect(279, 27, 36, 30)}},
      {"settings", 0x0400, 0, false, std::nullopt, Button_{"QMXTabButtonBg.png", "设置", 0, Rect(267, 27, 48, 30)}},
      {"functions", 0x0500, 0, false, std::nullopt, Button_{"QMXFuncButtonBg.png", "功能", 0, Rect(270, 20, 45, 44)}},
      {"right back", 0x0800, 0, false, std::nullopt, Button_{"QMXReturnBack.png", "", 3302, Rect(279, 27, 36, 30)}},
      {"left value 3 has no button", 0x0003, 0, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxMoblieStockComm::setApplicationIconBadgeNumber(c.badge);
    // Despite its name, this flag set to true takes the search button away. It is set before the
    // bar is made, because the first layout already reads it.
    if (c.searchOff) {
      QMXCSystermConfig::initShareClass();
      g_pSystermConfig->setBNSearchFunc(true);
    }
    // The lambda runs before the first layout, so the title is there when the label is built.
    auto b = bar(c.type, Rect(0, 0, 320, 64), [](Bar& b) { b.setTitle("行情"); });
    EXPECT_EQ(b->nType(), c.type);
    ASSERT_NE(b->titlelabel(), nullptr);
    EXPECT_EQ(b->titlelabel()->frame(), c.title);
    EXPECT_FALSE(b->titlelabel()->isHidden());
    EXPECT_EQ(b->titlelabel()->text(), "行情");
    const auto check = [&](const std::shared_ptr<Button>& button, const std::optional<Button_>& want, const char* side) {
      SCOPED_TRACE(side);
      if (!want) {
        // A control the type does not want may be missing or hidden; which of the two depends on
        // what was laid out before, so both count as absent.
        EXPECT_TRUE(!button || button->isHidden());
        return;
      }
      ASSERT_NE(button, nullptr);
      EXPECT_FALSE(button->isHidden());
      EXPECT_TRUE(isImage(button->backgroundImageForState(ControlState::Normal), want->image));
      EXPECT_EQ(button->titleForState(ControlState::Normal), want->title);
      EXPECT_EQ(button->tag(), want->tag);
      EXPECT_EQ(button->frame(), want->frame);
    };
    check(b->firstBtn(), c.left, "left");
    check(b->fourthBtn(), c.right, "right");
    b->removeFromSuperview();
    // Drops the search flag again, or the rows after the switched-off one would lose their search
    // button too.
    QMXCSystermConfig::freeShareClass();
  }
}

TEST_F(QMXUIBaseTitleViewOldTest, MiddleControlsArePlacedFromTheTitle) {
  auto stepping = bar(0x0110);
  // The title spans 90 to 230. The arrows, 12 wide, sit against its ends at 78 and 230, and the
  // tap areas split the whole in the middle at 160: each is 12 + 70 = 82 wide.
  EXPECT_EQ(stepping->viewWithTag(Bar::kTagArrowLeft)->frame(), Rect(78, 24.5, 12, 35));
  EXPECT_EQ(stepping->viewWithTag(Bar::kTagArrowRight)->frame(), Rect(230, 24.5, 12, 35));
  EXPECT_EQ(stepping->secondBtn()->frame(), Rect(78, 24.5, 82, 35)) << "the arrow and the title's left half";
  EXPECT_EQ(stepping->thirdBtn()->frame(), Rect(160, 24.5, 82, 35));

  struct Case {
    const char* why;
    int type;
    bool searchOff;
    Rect want;
  };
  // Beside a right button the icon, 30 wide, is centred on the title's right end: 230 - 15 = 215.
  // With no right button shown it moves to the edge, 320 - 5 - 30 = 285. What counts is whether
  // the search button is really there, as the third row has the search digit but no button.
  const Case cases[] = {
      {"beside a right button: over the title's right end", 0x0140, false, Rect(215, 27, 30, 30)},
      {"no right button: at the bar's right edge", 0x0040, false, Rect(285, 27, 30, 30)},
      {"search switched off: at the right edge", 0x0140, true, Rect(285, 27, 30, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.searchOff) {
      QMXCSystermConfig::initShareClass();
      g_pSystermConfig->setBNSearchFunc(true);
    }
    auto b = bar(c.type);
    // The editing icon carries the same tag as the right stepping arrow, so a lookup by this tag
    // gives whichever of the two the type shows.
    EXPECT_EQ(b->viewWithTag(Bar::kTagArrowRight)->frame(), c.want);
    EXPECT_EQ(b->thirdBtn()->frame(), c.want);
    EXPECT_EQ(b->thirdBtn()->tag(), Bar::kTagEditArea);
    b->removeFromSuperview();
    QMXCSystermConfig::freeShareClass();
  }
}

TEST_F(QMXUIBaseTitleViewOldTest, TitleFormsImageTwoLinesAndStockFallback) {
  auto image = bar(0x4000, Rect(0, 0, 320, 64));
  ASSERT_NE(image->imageView(), nullptr);
  // Until a title is set the picture covers the whole bar; setTitle then gives it its final place.
  EXPECT_EQ(image->imageView()->frame(), Rect(0, 0, 320, 64));
  EXPECT_EQ(image->titlelabel(), nullptr);
  image->setTitle("首页");
  // Centred in the full 64 points, (64 - 30) / 2 = 17, not in the 44 below the top strip as the
  // title label is.
  EXPECT_EQ(image->imageView()->frame(), Rect(90, 17, 140, 30));
  EXPECT_TRUE(isImage(image->imageView()->image(), "QMXMainTitleEx.png"));

  auto twoLines = bar(0x0001);
  // The separator is the four typed characters backslash, r, backslash, n, as the doubled
  // backslashes show, not a line break. Parts beyond the second are dropped, here "More".
  twoLines->setTitle("Market\\r\\nDetail\\r\\nMore");
  auto first = std::dynamic_pointer_cast<platform::Label>(twoLines->titlelabel()->viewWithTag(Bar::kTagFirstLine));
  auto second = std::dynamic_pointer_cast<platform::Label>(twoLines->titlelabel()->viewWithTag(Bar::kTagSecondLine));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->text(), "Market");
  EXPECT_EQ(second->text(), "Detail");
  // The first line takes two thirds of the title's height of 35 and leaves the last third to the
  // second line.
  EXPECT_EQ(first->frame(), Rect(0, 0, 140, 35.0 * 2 / 3));
  EXPECT_EQ(second->textColor(), platform::Color::lightText());
  twoLines->setTitle("Market\r\nDetail");
  EXPECT_EQ(twoLines->titlelabel()->text(), "Market\r\nDetail") << "real line breaks stay on one line";
  EXPECT_TRUE(first->isHidden()) << "the lines of the two-line title do not cover the one-line title";
  EXPECT_TRUE(second->isHidden());
  twoLines->setTitle("A\\r\\nB");
  EXPECT_FALSE(first->isHidden());
  EXPECT_EQ(second->text(), "B");
  twoLines->setNsTitle("行情");
  // Setting the unchanged frame still runs a full layout; the tests use this to lay a bar out
  // again after changing its fields.
  twoLines->setFrame(twoLines->frame());
  EXPECT_EQ(twoLines->titlelabel()->text(), "行情");
  EXPECT_TRUE(first->isHidden()) << "a layout with a one-line title hides the lines too";

  auto imageWithSearch = bar(0x4100, Rect(0, 0, 320, 64));
  imageWithSearch->setTitle("首页");
  EXPECT_EQ(imageWithSearch->imageView()->frame(), Rect(90, 17, 140, 30));
  EXPECT_TRUE(isImage(imageWithSearch->imageView()->image(), "QMXMainTitleEx.png"));
  EXPECT_EQ(imageWithSearch->fourthBtn()->tag(), Bar::kTagRightButton);

  // A stock title with no stock code set shows the plain title instead. Its line labels are
  // already made by then, so they have to be hidden and not just left empty.
  auto noStock = bar(0x2000, Rect(0, 0, 320, 64), [](Bar& b) { b.setTitle("个股"); });
  EXPECT_EQ(noStock->titlelabel()->text(), "个股");
  EXPECT_TRUE(noStock->titlelabel()->viewWithTag(Bar::kTagFirstLine)->isHidden());
  EXPECT_TRUE(noStock->titlelabel()->viewWithTag(Bar::kTagSecondLine)->isHidden());
}

TEST_F(QMXUIBaseTitleViewOldTest, ATitleTypeShowsOnlyItsOwnViews) {
  auto b = bar(0x2000);
  b->setCurrentStockInfo("08812", std::string("港远通信"));
  b->setStockDetailInfo(110, 0x11);
  auto& title = *b->titlelabel();
  const int64_t stockViews[] = {Bar::kTagFirstLine, Bar::kTagSecondLine, Bar::kTagMarketIcon, Bar::kTagBadgeText,
                                Bar::kTagBadgeBackground};
  // All five views must be visible first; otherwise finding them hidden after the type change
  // would prove nothing.
  for (int64_t tag : stockViews) ASSERT_FALSE(title.viewWithTag(tag)->isHidden()) << tag;

  b->setNsTitle("行情");
  // The type and the title are changed first and the layout comes last, so that one pass sees
  // both.
  b->setNType(0x0);
  b->setFrame(b->frame());
  EXPECT_EQ(title.text(), "行情");
  EXPECT_FALSE(title.isHidden());
  for (int64_t tag : stockViews) EXPECT_TRUE(title.viewWithTag(tag)->isHidden()) << tag;

  b->setNType(0x4000);
  b->setFrame(b->frame());
  ASSERT_NE(b->imageView(), nullptr);
  EXPECT_FALSE(b->imageView()->isHidden());
  EXPECT_TRUE(title.isHidden()) << "the title picture is the title";
  b->setNType(0x0);
  b->setFrame(b->frame());
  EXPECT_TRUE(b->imageView()->isHidden());
  EXPECT_FALSE(title.isHidden());
}

TEST_F(QMXUIBaseTitleViewOldTest, TabletTitleGoesToTheShownLabel) {
  // Holds the tablet device until the end of the block. It has to exist before the bar is made, as
  // the layout is chosen by device.
  platform::Environment::Scope pad(testsupport::device(true));
  // The fifth digit turns the left part on and the width gives it its room; with both, setTitle
  // writes to the left label.
  auto split = bar(0x11000, Rect(0, 0, 768, 64), [](Bar& b) { b.setNLeftViewWidth(320); });
  split->setTitle("资讯");
  EXPECT_EQ(split->leftTitlelabel()->text(), "资讯");
  EXPECT_EQ(split->nsTitle(), "资讯");
  EXPECT_NE(split->titlelabel()->text(), "资讯") << "the left part's label takes it while shown";

  auto plain = bar(0x1000, Rect(0, 0, 768, 64), [](Bar& b) { b.setNLeftViewWidth(320); });
  plain->setTitle("Market\\r\\nDetail");
  EXPECT_TRUE(plain->leftTitlelabel()->isHidden());
  EXPECT_EQ(plain->titlelabel()->text(), "Market\\r\\nDetail") << "a tablet title stays on one line";
  EXPECT_EQ(plain->titlelabel()->viewWithTag(Bar::kTagFirstLine), nullptr);
}

TEST_F(QMXUIBaseTitleViewOldTest, TheTabletDetailLayoutKeepsBackAndFullScreenApart) {
  platform::Environment::Scope pad(testsupport::device(true));
  auto b = bar(0x12111, Rect(0, 0, 768, 64), [](Bar& b) { b.setNLeftViewWidth(320); });
  const Rect back = b->firstBtn()->frame();
  // This layout adds a full-screen button under the same tag as the back button. Looking up its
  // own button by that tag alone would find the back button and move it away.
  b->DealWithDetailTitle(Rect(0, 20, 768, 44));
  EXPECT_EQ(b->firstBtn()->frame(), back) << "the back button stays where the type put it";
  std::shared_ptr<Button> full;
  // viewWithTag returns a single view, which may be the back button, so the subviews are walked to
  // find the other one with this tag.
  for (const auto& sub : b->subviews())
    if (sub->tag() == Bar::kTagBack && sub != b->firstBtn()) full = std::dynamic_pointer_cast<Button>(sub);
  ASSERT_NE(full, nullptr) << "the full-screen button is a button of its own";
  // It ends 10 short of the left part's width of 320: 320 - 10 - 24 = 286.
  EXPECT_EQ(full->frame(), Rect(286, 30, 24, 24));
  owner->take();
  press(*b->firstBtn());
  press(*full);
  EXPECT_EQ(owner->take(), (Log{"OnReturnBack 4371", "OnBtnFullScreen: 4371"}));
  b->DealWithDetailTitle(Rect(0, 20, 768, 44));
  size_t tagged4371 = 0;
  for (const auto& sub : b->subviews()) tagged4371 += sub->tag() == Bar::kTagBack ? 1 : 0;
  EXPECT_EQ(tagged4371, 2u) << "a second call moves the same full-screen button";
}

// ---- type changes: one tap, one call ----

TEST_F(QMXUIBaseTitleViewOldTest, AfterATypeChangeOneTapSendsOnlyTheNewCommand) {
  using Pick = std::function<std::shared_ptr<Button>(Bar&)>;
  // A pick is run after the type change, not before, since a layout may have replaced the button.
  const Pick left = [](Bar& b) { return b.firstBtn(); };
  const Pick right = [](Bar& b) { return b.fourthBtn(); };
  const Pick third = [](Bar& b) { return b.thirdBtn(); };
  const Pick shared4373 = [](Bar& b) { return tagged(b, Bar::kTagArrowRight); };
  struct Case {
    const char* why;
    int from, to;
    Pick control;
    Log want;
    const char* image;  // what the control shows now ("" not checked)
    bool background;
  };
  // Both types of a row use the same place in the bar, where a reused button could keep its former
  // action and answer one tap twice. The stepping and editing rows are checked through the tap
  // area and through the shared tag, because two separate controls change their meaning there.
  const Case cases[] = {
      {"edit to market", 0x4, 0x8, left, {"OnToolbarMenuClick: 3212"}, "QMXNavButtonBG.png", true},
      {"back to market", 0x1, 0x8, left, {"OnToolbarMenuClick: 3212"}, "QMXNavButtonBG.png", true},
      {"edit to logo", 0x4, 0x2, left, {"OnContactUS: 0"}, "QMXLogo.png", true},
      {"search to add", 0x100, 0x200, right, {"OnBtnAddStock: 3302"}, "QMXAddButton.png", true},
      {"settings to search", 0x400, 0x100, right, {"OnToolbarMenuClick: 3302"}, "QMXnavbarsearch.png", true},
      {"search to back", 0x100, 0x800, right, {"OnReturnBack 3302"}, "QMXReturnBack.png", true},
      {"stepping to editing: tap area", 0x10, 0x40, third, {"OnBtnEditUserStock: 3303"}, "", false},
      {"stepping to editing: shared tag", 0x10, 0x40, shared4373, {"OnBtnEditUserStock: 4373"},
       "QMXEditUserStock.png", false},
      {"editing to stepping: tap area", 0x40, 0x10, third, {"OnBtnNextStock: 0"}, "", false},
      {"editing to stepping: shared tag", 0x40, 0x10, shared4373, {"OnBtnNextStock: 4373"}, "QMXArrow_Right.png",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto b = bar(c.from);
    b->setNType(c.to);
    b->setFrame(b->frame());
    auto control = c.control(*b);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isHidden());
    // Empties the log, so that what is compared below comes from this one press.
    owner->take();
    press(*control);
    EXPECT_EQ(owner->take(), c.want);
    if (*c.image) {
      EXPECT_TRUE(isImage(c.background ? control->backgroundImageForState(ControlState::Normal)
                                       : control->imageForState(ControlState::Normal),
                          c.image));
    }
    b->removeFromSuperview();
  }
}

TEST_F(QMXUIBaseTitleViewOldTest, SteppingControlsDoNotStayBehindATypeWithoutThem) {
  // Goes from stepping to editing, to nothing and back to stepping. Controls that drop out are
  // hidden but stay in the bar: the lookups by tag below are dereferenced without a check and need
  // them there, and the last step expects both arrows to be shown again.
  auto b = bar(0x10);
  b->setNType(0x40);
  b->setFrame(b->frame());
  EXPECT_TRUE(b->viewWithTag(Bar::kTagArrowLeft)->isHidden());
  EXPECT_TRUE(b->secondBtn()->isHidden());
  b->setNType(0x0);
  b->setFrame(b->frame());
  EXPECT_TRUE(b->viewWithTag(Bar::kTagArrowRight)->isHidden());
  EXPECT_TRUE(b->thirdBtn()->isHidden());
  b->setNType(0x10);
  b->setFrame(b->frame());
  for (int64_t tag : {Bar::kTagArrowLeft, Bar::kTagArrowRight}) EXPECT_FALSE(b->viewWithTag(tag)->isHidden());
}

TEST_F(QMXUIBaseTitleViewOldTest, SettingsAndFunctionsButtonsAreMadeAnewAtEveryLayout) {
  for (int type : {0x400, 0x500}) {
    SCOPED_TRACE(type);
    auto b = bar(type);
    // Holding the old button keeps it alive through the layout, so the new one cannot have the
    // same address and the comparison is sound.
    const auto before = b->fourthBtn();
    b->setFrame(b->frame());
    EXPECT_NE(b->fourthBtn(), before);
    EXPECT_EQ(before->superview(), nullptr);
    size_t buttons = 0;
    for (const auto& v : b->subviews()) buttons += v == b->fourthBtn() ? 1 : 0;
    EXPECT_EQ(buttons, 1u);
  }
}

// ---- stock title ----

TEST_F(QMXUIBaseTitleViewOldTest, StockTitleShowsIconAndBadgeAndKeepsTheCallersStatus) {
  struct Case {
    const char* why;
    int64_t stockType;
    int64_t status;
    const char* icon;  // "" none
    bool iconShown;
    std::optional<std::string> badge;  // nothing: hidden or never made
  };
  // Types 110 and 0x2001 get the Hong Kong icon. There status 0x01 stands for buy, 0x10 for sell,
  // and 0x11 joins both in one text. 0x100 still shows a badge, but with empty text, whereas
  // 0x10000 shows none. For type 0x1001 the badge stays away and 0x100 changes the icon instead;
  // without it the icon view is visible but has no image. Type 0 hides the icon too.
  const Case cases[] = {
      {"Hong Kong, buy and sell", 110, 0x11, "QMXHKIcon.png", true, "可买卖"},
      {"Hong Kong, buy", 110, 0x01, "QMXHKIcon.png", true, "可买"},
      {"Hong Kong, sell", 0x2001, 0x10, "QMXHKIcon.png", true, "可卖"},
      {"Hong Kong, margin only", 110, 0x100, "QMXHKIcon.png", true, ""},
      {"Hong Kong, no known group", 110, 0x10000, "QMXHKIcon.png", true, std::nullopt},
      {"other market, margin", 0x1001, 0x100, "QMXRZRQIcon.png", true, std::nullopt},
      {"other market, buy and sell", 0x1001, 0x11, "", true, std::nullopt},
      {"no stock type", 0, 0x11, "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto b = bar(0x2000);
    // A badge shown before must not keep its old text.
    b->setCurrentStockInfo("000002", std::string("SH.海邦"));
    b->setStockDetailInfo(110, 0x11);
    b->setStockDetailInfo(c.stockType, c.status);
    // The same result must hold right after setStockDetailInfo and after another layout; a status
    // altered in the first pass would make the second differ.
    for (int layout = 0; layout < 2; ++layout) {
      SCOPED_TRACE(layout == 0 ? "first layout" : "a later layout");
      if (layout == 1) b->setFrame(b->frame());
      EXPECT_EQ(b->nStatus(), c.status) << "the caller's status is never written";
      auto& title = *b->titlelabel();
      auto icon = std::dynamic_pointer_cast<platform::ImageView>(title.viewWithTag(Bar::kTagMarketIcon));
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(!icon->isHidden(), c.iconShown);
      if (*c.icon) {
        EXPECT_TRUE(isImage(icon->image(), c.icon));
      } else if (c.iconShown) {
        EXPECT_EQ(icon->image(), nullptr);
      }
      auto badge = std::dynamic_pointer_cast<platform::Label>(title.viewWithTag(Bar::kTagBadgeText));
      auto back = title.viewWithTag(Bar::kTagBadgeBackground);
      // An engaged empty string asks for a visible badge without text; only nullopt means a hidden
      // or absent one.
      if (c.badge) {
        ASSERT_NE(badge, nullptr);
        EXPECT_FALSE(badge->isHidden());
        EXPECT_FALSE(back->isHidden());
        EXPECT_EQ(badge->text(), *c.badge);
      } else if (badge) {
        EXPECT_TRUE(badge->isHidden());
        EXPECT_TRUE(back->isHidden());
      }
      auto first = std::dynamic_pointer_cast<platform::Label>(title.viewWithTag(Bar::kTagFirstLine));
      auto second = std::dynamic_pointer_cast<platform::Label>(title.viewWithTag(Bar::kTagSecondLine));
      EXPECT_EQ(first->text(), "海邦");
      EXPECT_EQ(second->text(), "000002");
    }
    b->removeFromSuperview();
  }
}

TEST_F(QMXUIBaseTitleViewOldTest, StockTitleCentresCodeIconAndBadgeTogether) {
  auto b = bar(0x2000);
  b->setCurrentStockInfo("000002", std::string("海邦"));
  b->setStockDetailInfo(110, 0x11);
  auto& title = *b->titlelabel();
  // The code is 6 x 5.5 = 33 wide; icon 11 (a third of 35, truncated); badge 30.
  const double h = 35;
  // The parts and two gaps of 5 make 84, so the row starts at (140 - 84) / 2 = 28 within the
  // label. The icon follows at 28 + 33 + 5 = 66 and the badge at 66 + 11 + 5 = 82. Both are 9 high
  // and centred in the lowest third.
  const double x = (140 - (33 + 5 + 11 + 5 + 30)) / 2.0;
  EXPECT_EQ(title.viewWithTag(Bar::kTagSecondLine)->frame(), Rect(x, 2 * h / 3, 33, h / 3));
  EXPECT_EQ(title.viewWithTag(Bar::kTagMarketIcon)->frame(), Rect(x + 38, 2 * h / 3 + (h / 3 - 9) / 2, 11, 9));
  EXPECT_EQ(title.viewWithTag(Bar::kTagBadgeBackground)->frame(), Rect(x + 54, 2 * h / 3 + (h / 3 - 9) / 2, 30, 9));
}

TEST_F(QMXUIBaseTitleViewOldTest, StockNameKeepsThePartAfterTheDot) {
  struct Case {
    const char* why;
    std::optional<std::string> name;
    const char* want;
  };
  const Case cases[] = {
      {"market prefix", std::string("SH.海邦化工"), "海邦化工"},
      {"no dot", std::string("海邦化工"), "海邦化工"},
      {"three parts give the middle one", std::string("A.B.C"), "B"},
      {"nothing keeps the old name", std::nullopt, "B"},
      {"empty keeps the old name", std::string(), "B"},
  };
  // One bar serves all rows in order: the last two expect the "B" that the third row left behind,
  // so the rows cannot be shuffled.
  auto b = bar(0x2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    b->setCurrentStockInfo("000002", c.name);
    EXPECT_EQ(b->nsStockName(), c.want);
  }
}

// ---- taps ----

TEST_F(QMXUIBaseTitleViewOldTest, TapsReachTheOwnerByItsCapabilitiesAndTheDevice) {
  using Pick = std::function<std::shared_ptr<Button>(Bar&)>;
  const Pick left = [](Bar& b) { return b.firstBtn(); };
  const Pick right = [](Bar& b) { return b.fourthBtn(); };
  struct Case {
    const char* why;
    int type;
    bool pad;
    std::vector<std::string> methods;
    Pick control;
    Log want;
  };
  const std::vector<std::string> menu = {"OnToolbarMenuClick:"};
  // The owner answers just the methods listed in the row. The logo tries the contact method first
  // and falls back to the menu command 5813; with neither, the tap is lost without harm. Back,
  // settings and add stock call methods of their own, so the menu method does not stand in for the
  // missing return method in the back row.
  const Case cases[] = {
      {"market", 0x8, false, menu, left, {"OnToolbarMenuClick: 3212"}},
      {"edit", 0x4, false, menu, left, {"OnToolbarMenuClick: 3303"}},
      {"edit on a tablet", 0x1004, true, menu, left, {"OnToolbarMenuClick: 3303"}},
      {"logo to an owner with the contact method", 0x2, false, {"OnContactUS:", "OnToolbarMenuClick:"}, left,
       {"OnContactUS: 0"}},
      {"logo falls back to the contact command", 0x2, false, menu, left, {"OnToolbarMenuClick: 5813"}},
      {"logo to an owner with neither", 0x2, false, {}, left, {}},
      {"back", 0x1, false, {"OnReturnBack"}, left, {"OnReturnBack 4371"}},
      {"back to an owner without it has no action", 0x1, false, menu, left, {}},
      {"functions", 0x500, false, menu, right, {"OnToolbarMenuClick: 13401"}},
      {"search passes itself", 0x100, false, menu, right, {"OnToolbarMenuClick: 3302"}},
      {"search with its sender", 0x100, false, menu, right, {"OnToolbarMenuClick: 3302"}},
      {"account", 0x300, false, menu, right, {"OnToolbarMenuClick: 3313"}},
      {"settings", 0x400, false, {"OnSetButton:"}, right, {"OnSetButton: 0"}},
      {"add stock", 0x200, false, {"OnBtnAddStock:"}, right, {"OnBtnAddStock: 3302"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment::Scope device(testsupport::device(c.pad));
    // The methods are set before the bar is made, so choices made while laying out see them as
    // well as those made at the tap.
    owner->answer(c.methods);
    auto b = bar(c.type, Rect(0, 0, c.pad ? 768 : 320, 64));
    auto control = c.control(*b);
    ASSERT_NE(control, nullptr);
    owner->take();
    press(*control);
    // Search, add stock and account hand over the tapped button, whose tag is the number in the
    // log. The others do not: the market button has tag 0, yet the owner logs 3212, so the number
    // comes from the command. For these rows the sender is not compared.
    const bool passesItself = c.want.size() == 1 && (c.want[0].ends_with(" 3302") || c.want[0].ends_with(" 3313"));
    if (passesItself) {
      ASSERT_EQ(owner->senders.size(), 1u);
      EXPECT_EQ(owner->senders[0], control);
    }
    EXPECT_EQ(owner->take(), c.want);
    b->removeFromSuperview();
  }
}

TEST_F(QMXUIBaseTitleViewOldTest, PhoneOnlyHandlersDoNothingOnATablet) {
  platform::Environment::Scope pad(testsupport::device(true));
  auto b = bar(0x1000, Rect(0, 0, 768, 64));
  // The handlers are called directly with a button of the test's own, because a tablet bar need
  // not offer a control for each. The first five must return before reaching the owner.
  auto sender = Button::buttonWithType(platform::ButtonType::Custom);
  sender->setTag(3302);
  b->OnBtnSearch(sender);
  b->OnBtnUserInfo(sender);
  b->OnBtnEditUserStock(sender);
  b->OnSetButton(sender);
  b->onFunction(sender);
  EXPECT_EQ(owner->take(), Log{});
  b->OnReportMarket(sender);
  b->OnBtnAddStock(sender);
  // The market handler sends its fixed 3212 whatever the sender's tag is, while add stock passes
  // the sender on with its 3302.
  EXPECT_EQ(owner->take(), (Log{"OnToolbarMenuClick: 3212", "OnBtnAddStock: 3302"})) << "these act on both";
}

TEST_F(QMXUIBaseTitleViewOldTest, OneTapOnTheCloseButtonClosesOnce) {
  auto b = bar(0x0101, Rect(0, 0, 320, 64), [](Bar& b) { b.setBHasCloseBtn(true); });
  auto close = tagged(*b, Bar::kTagClose);
  ASSERT_NE(close, nullptr);
  // Flush with the right edge, 320 - 32 = 288, and so it overlaps the search button, which spans
  // 279 to 315.
  EXPECT_EQ(close->frame(), Rect(288, 26, 32, 32));
  EXPECT_EQ(b->subviews().back(), close) << "the close button lies over the other buttons";
  owner->take();
  // The point is the centre of the close button and also lies on the search button below it. A tap
  // through the window, unlike a direct press, tests which of them is on top.
  window->tap({304, 42});
  EXPECT_EQ(owner->take(), Log{"OnBtnClose -"});
  b->setFrame(b->frame());
  window->tap({304, 42});
  EXPECT_EQ(owner->take(), Log{"OnBtnClose -"}) << "a later layout keeps one close button";
}

TEST_F(QMXUIBaseTitleViewOldTest, TheTabletSearchBarNeverEditsAndHandsItselfToTheScreen) {
  platform::Environment::Scope pad(testsupport::device(true));
  // The window must be as wide as the bar, or the search bar at its right end would lie outside
  // and miss the tap.
  window->setFrame(Rect(0, 0, 768, 1024));
  struct Case {
    const char* why;
    std::vector<std::string> methods;
    Log want;
  };
  // Both methods are needed: the bar asks for the menu method but then calls the search method. An
  // owner with just one of them gets nothing, as the second and third rows show.
  const Case cases[] = {
      {"an owner with both", {"OnToolbarMenuClick:", "OnIpadSearchStock:"}, {"OnIpadSearchStock: 0"}},
      {"the command method is what is asked", {"OnIpadSearchStock:"}, {}},
      {"no search method: nothing", {"OnToolbarMenuClick:"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    owner->answer(c.methods);
    auto b = bar(0x1100, Rect(0, 0, 768, 64));
    auto search = b->pSearchBar();
    ASSERT_NE(search, nullptr);
    owner->take();
    // The tap is given in window coordinates, so the bounds are converted before their middle is
    // taken.
    const Rect r = search->convertRectTo(search->bounds(), window.get());
    window->tap({r.midX(), r.midY()});
    EXPECT_FALSE(search->isEditing());
    EXPECT_FALSE(search->searchField()->isFirstResponder());
    if (!c.want.empty()) {
      ASSERT_EQ(owner->senders.size(), 1u);
      EXPECT_EQ(owner->senders[0], search);
    }
    EXPECT_EQ(owner->take(), c.want);
    b->removeFromSuperview();
  }
}

// ---- tablet ----

TEST_F(QMXUIBaseTitleViewOldTest, TabletTypesAt768Wide) {
  platform::Environment::Scope pad(testsupport::device(true));
  struct Case {
    const char* why;
    int type;
    int leftWidth;
    bool closeButton;
    bool showSearch;
    const char* name;
    std::optional<Rect> leftButton;
    std::optional<Rect> leftTitle;
    std::optional<Rect> full;
    std::optional<std::string> title;
    std::optional<Rect> previous;
    std::optional<Rect> search;
  };
  // The title, 160 wide, is centred at (768 - 160) / 2 = 304. The previous arrow starts 17 before
  // it at 287 and overlaps it by 7. The search bar ends 15 short of the edge, 768 - 15 - 160 =
  // 593, and moves 40 left to 553 beside a close button. The left width of 200 in the second row
  // has no effect, because its type lacks the fifth digit.
  const Case cases[] = {
      {"left part, back, stock, arrows and search", 0x12111, 320, false, true, "AB", Rect(5, 27, 44, 30),
       Rect(0, 20, 320, 44), Rect(286, 30, 24, 24), std::string("AB 000002"), Rect(287, 24.5, 24, 35),
       Rect(593, 28, 160, 28)},
      {"no left-part group hides the left title", 0x1000, 200, false, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::string("行情"), std::nullopt, std::nullopt},
      {"a stock title without a stock shows the title", 0x2000, 0, false, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::string("行情"), std::nullopt, std::nullopt},
      {"search hidden by the host", 0x1100, 0, false, false, "", std::nullopt, std::nullopt, std::nullopt,
       std::string("行情"), std::nullopt, std::nullopt},
      {"the close button moves the search bar left", 0x1100, 0, true, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::string("行情"), std::nullopt, Rect(553, 28, 160, 28)},
      {"market has no tablet form", 0x1008, 0, false, true, "", std::nullopt, std::nullopt, std::nullopt,
       std::string("行情"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto b = bar(c.type, Rect(0, 0, 768, 64), [&](Bar& b) {
      b.setNLeftViewWidth(c.leftWidth);
      b.setBHasCloseBtn(c.closeButton);
      b.setBShowSearchBar(c.showSearch);
      b.setNsTitle("行情");
      // Rows with an empty name get no stock at all, which the stock title without a stock depends
      // on.
      if (*c.name) b.setCurrentStockInfo("000002", std::string(c.name));
    });
    const auto shownAt = [](const std::shared_ptr<View>& v, const std::optional<Rect>& want, const char* what) {
      SCOPED_TRACE(what);
      if (!want) {
        EXPECT_TRUE(!v || v->isHidden());
        return;
      }
      ASSERT_NE(v, nullptr);
      EXPECT_FALSE(v->isHidden());
      EXPECT_EQ(v->frame(), *want);
    };
    shownAt(b->firstBtn(), c.leftButton, "left button");
    shownAt(b->leftTitlelabel(), c.leftTitle, "left title");
    shownAt(b->fullBtn(), c.full, "full screen");
    shownAt(b->secondBtn(), c.previous, "previous");
    shownAt(b->pSearchBar(), c.search, "search bar");
    // The text for a stock is name, blank and code; elsewhere the plain title is shown in the same
    // frame.
    if (c.title) {
      ASSERT_NE(b->titlelabel(), nullptr);
      EXPECT_EQ(b->titlelabel()->text(), *c.title);
      EXPECT_EQ(b->titlelabel()->frame(), Rect(304, 24.5, 160, 35));
    }
    if (c.leftButton) {
      EXPECT_EQ(b->firstBtn()->tag(), Bar::kTagBack);
    }
    b->removeFromSuperview();
  }
}

TEST_F(QMXUIBaseTitleViewOldTest, TabletTypeSetterLaysOutAtOnce) {
  platform::Environment::Scope pad(testsupport::device(true));
  auto b = bar(0x1000, Rect(0, 0, 768, 64));
  EXPECT_EQ(b->pSearchBar(), nullptr);
  // No setFrame follows here: on the tablet the setter itself must have made the search bar by the
  // next line.
  b->setNType(0x1100);
  ASSERT_NE(b->pSearchBar(), nullptr);
  EXPECT_FALSE(b->pSearchBar()->isHidden());
  EXPECT_TRUE(b->pSearchBar()->isTranslucent());
  EXPECT_EQ(b->pSearchBar()->placeholder(), "代码或拼音");
  b->setNType(0x1000);
  EXPECT_FALSE(b->pSearchBar()->isHidden()) << "an existing search bar stays while the host shows it";
  b->setBShowSearchBar(false);
  // The type does not change, yet setting it still runs the layout, and that is what applies the
  // new search setting.
  b->setNType(0x1000);
  EXPECT_TRUE(b->pSearchBar()->isHidden());
}

TEST_F(QMXUIBaseTitleViewOldTest, TabletTagLayoutsForReportDetailAndDefault) {
  platform::Environment::Scope pad(testsupport::device(true));
  auto b = bar(0x0, Rect(0, 0, 768, 64));
  const Rect area(0, 20, 768, 44);

  b->setNsTitle("报表");
  b->DealWithReportTitle(area);
  b->setNsTitle("另一个");
  // The title was changed in between, so the text tells whether the label was rewritten or merely
  // moved.
  b->DealWithReportTitle(area);
  auto report = std::dynamic_pointer_cast<platform::Label>(b->viewWithTag(Bar::kTagReportTitle));
  ASSERT_NE(report, nullptr);
  // The report label is 150 wide and centred in the area: (768 - 150) / 2 = 309.
  EXPECT_EQ(report->frame(), Rect(309, 27, 150, 30));
  EXPECT_EQ(report->text(), "报表") << "a second call only moves the label";
  ASSERT_NE(b->pSearchBar(), nullptr);
  EXPECT_EQ(b->pSearchBar()->frame(), Rect(593, 28, 160, 28));
  EXPECT_FALSE(b->pSearchBar()->isTranslucent());

  auto detail = bar(0x104, Rect(0, 0, 768, 64), [](Bar& b) { b.setNLeftViewWidth(320); });
  detail->setCurrentStockInfo("000002", std::string("AB"));
  detail->DealWithDetailTitle(area);
  EXPECT_EQ(detail->viewWithTag(Bar::kTagEditButton)->frame(), Rect(5, 26, 50, 32));
  auto stock = std::dynamic_pointer_cast<platform::Label>(detail->viewWithTag(Bar::kTagDetailTitle));
  ASSERT_NE(stock, nullptr);
  // Here the label is 200 wide, which gives x = 284. The left arrow starts 17 before it at 267 and
  // the right one 5 after its end, 284 + 200 + 5 = 489.
  EXPECT_EQ(stock->frame(), Rect(284, 24.5, 200, 35));
  EXPECT_EQ(stock->text(), "AB 000002");
  EXPECT_EQ(detail->viewWithTag(Bar::kTagArrowLeft)->frame(), Rect(267, 24.5, 24, 35));
  EXPECT_EQ(detail->viewWithTag(Bar::kTagArrowRight)->frame(), Rect(489, 24.5, 24, 35));
  // Type 0x104 has an edit button and no back button, so a lookup by the back tag can only meet
  // the full-screen one.
  EXPECT_EQ(detail->viewWithTag(Bar::kTagBack)->frame(), Rect(286, 30, 24, 24)) << "the full-screen button";
  owner->take();
  press(*tagged(*detail, Bar::kTagArrowLeft));
  press(*tagged(*detail, Bar::kTagBack));
  EXPECT_EQ(owner->take(), (Log{"OnBtnPreStock: 4372", "OnBtnFullScreen: 4371"}));

  auto plain = bar(0x101, Rect(0, 0, 768, 64));
  plain->DealWithDetailTitle(area);
  EXPECT_EQ(plain->viewWithTag(Bar::kTagEditButton), nullptr);
  // With neither name nor code set, the blank that joins them is all that remains.
  EXPECT_EQ(std::dynamic_pointer_cast<platform::Label>(plain->viewWithTag(Bar::kTagDetailTitle))->text(), " ");

  auto byDefault = bar(0x0, Rect(0, 0, 768, 64), [](Bar& b) { b.setNsTitle("资讯"); });
  byDefault->DealWithDefaultTitle(Rect(0, 20, 300, 44));
  auto label = std::dynamic_pointer_cast<platform::Label>(byDefault->viewWithTag(Bar::kTagReportTitle));
  ASSERT_NE(label, nullptr);
  // The label is moved 20 to the right but keeps the area's full width, so it ends at 320, past
  // the area's end at 300. It shares its tag with the report title.
  EXPECT_EQ(label->frame(), Rect(20, 20, 300, 44));
  EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Left);
}

TEST_F(QMXUIBaseTitleViewOldTest, PhoneTypeSetterShowsTheDetailViewsByTheWholeType) {
  struct Case {
    const char* why;
    int type;
    bool back, detail, arrows, edit;
  };
  // The value is matched as a whole and not digit by digit: 0x101 has the back digit, yet its row
  // hides the tagged back view, and 0x104 shows all of them, arrows and stock title included,
  // though its digits ask for neither.
  const Case cases[] = {
      {"a stock title alone", 0x2001, false, true, false, false},
      {"back and search", 0x101, false, false, false, false},
      {"back and functions", 0x501, false, false, false, false},
      {"back, stepping, search, stock", 0x2111, true, true, true, false},
      {"every tagged view", 0x104, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto b = bar(0x2111);
    b->DealWithDetailTitle_iphone(Rect(0, 20, 320, 44));
    // The detail layout of 0x2111 makes no edit button, so a plain view with that tag is added for
    // the setter to find.
    auto edit = View::create(Rect(0, 0, 10, 10));
    edit->setTag(Bar::kTagEditButton);
    b->addSubview(edit);
    // From all hidden and from all shown, so every cell of the row is seen to act.
    for (const bool startHidden : {true, false}) {
      SCOPED_TRACE(startHidden ? "from hidden" : "from shown");
      for (int64_t tag : {Bar::kTagBack, Bar::kTagDetailTitle, Bar::kTagArrowLeft, Bar::kTagArrowRight})
        b->viewWithTag(tag)->setHidden(startHidden);
      edit->setHidden(startHidden);
      // No layout is requested after this, so what the checks see is the setter's own doing.
      b->setNType(c.type);
      EXPECT_EQ(b->nType(), c.type);
      EXPECT_EQ(!b->viewWithTag(Bar::kTagBack)->isHidden(), c.back);
      EXPECT_EQ(!b->viewWithTag(Bar::kTagDetailTitle)->isHidden(), c.detail);
      EXPECT_EQ(!b->viewWithTag(Bar::kTagArrowLeft)->isHidden(), c.arrows);
      EXPECT_EQ(!b->viewWithTag(Bar::kTagArrowRight)->isHidden(), c.arrows);
      EXPECT_EQ(!edit->isHidden(), c.edit);
    }
    b->removeFromSuperview();
  }
  auto b = bar(0x2111);
  // The bar has no branch for this value in the setter, so the back button of the earlier layout
  // stays in place and visible, although 0x3000 has no left button.
  b->setNType(0x3000);
  EXPECT_EQ(b->firstBtn()->frame(), Rect(5, 27, 44, 30)) << "another type lays nothing out";
  EXPECT_FALSE(b->firstBtn()->isHidden());
}

TEST_F(QMXUIBaseTitleViewOldTest, PhoneReportAndDetailLayouts) {
  auto report = bar(0x201, Rect(0, 0, 320, 64), [](Bar& b) { b.setNsTitle("自选"); });
  report->DealWithReportTitle_iphone(Rect(0, 20, 320, 44));
  // Centred in the phone's width: (320 - 150) / 2 = 85.
  EXPECT_EQ(report->viewWithTag(Bar::kTagReportTitle)->frame(), Rect(85, 27, 150, 30));
  auto add = tagged(*report, Bar::kTagRightButton);
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(isImage(add->backgroundImageForState(ControlState::Normal), "QMXAddButton.png"));
  owner->take();
  press(*add);
  EXPECT_EQ(owner->take(), Log{"OnBtnAddStock: 3302"}) << "straight to the owner";

  // The bar is made with type 0 and given its real type without a layout. The usual layout
  // therefore has put no logo there, and the button found below comes from the report layout.
  auto logo = bar(0x0, Rect(0, 0, 320, 64));
  logo->setNType(0x102);
  logo->DealWithReportTitle_iphone(Rect(0, 20, 320, 44));
  auto left = tagged(*logo, Bar::kTagBack);
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(isImage(left->backgroundImageForState(ControlState::Normal), "QMXLogo.png"));
  // The report layout starts the logo at 5, where the usual layout puts it at 0.
  EXPECT_EQ(left->frame(), Rect(5, 27, 60, 30));
  owner->take();
  press(*left);
  EXPECT_EQ(owner->take(), Log{}) << "the logo of the report layout sends nothing";

  auto detail = bar(0x0, Rect(0, 0, 320, 64));
  detail->setNType(0x101);
  detail->DealWithDetailTitle_iphone(Rect(0, 20, 320, 44));
  // The type has no stock digit, so the detail layout makes no stock label, though it still makes
  // the right button.
  EXPECT_EQ(detail->viewWithTag(Bar::kTagDetailTitle), nullptr);
  EXPECT_NE(detail->viewWithTag(Bar::kTagRightButton), nullptr);

  // The name and code are stored through the plain setters, and the label built later joins them
  // with a blank.
  auto stock = bar(0x0, Rect(0, 0, 320, 64), [](Bar& b) {
    b.setNsStockName("海邦");
    b.setNsStockCode("000002");
  });
  stock->setNType(0x2111);
  stock->DealWithDetailTitle_iphone(Rect(0, 20, 320, 44));
  auto label = std::dynamic_pointer_cast<platform::Label>(stock->viewWithTag(Bar::kTagDetailTitle));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->frame(), Rect(80, 24.5, 160, 35));
  EXPECT_EQ(label->text(), "海邦 000002");
  auto previous = tagged(*stock, Bar::kTagArrowLeft);
  auto next = tagged(*stock, Bar::kTagArrowRight);
  ASSERT_NE(previous, nullptr);
  ASSERT_NE(next, nullptr);
  // The phone keeps the tablet's offsets around its own label, which is 160 wide and starts at 80:
  // 80 - 17 = 63 on the left and 80 + 160 + 5 = 245 on the right.
  EXPECT_EQ(previous->frame(), Rect(63, 24.5, 24, 35));
  EXPECT_EQ(next->frame(), Rect(245, 24.5, 24, 35));
  owner->take();
  press(*previous);
  press(*next);
  press(*tagged(*stock, Bar::kTagBack));
  press(*tagged(*stock, Bar::kTagRightButton));
  EXPECT_EQ(owner->take(), (Log{"OnBtnPreStock: 4372", "OnBtnNextStock: 4373", "OnReturnBack 4371",
                                "OnToolbarMenuClick: 3302"}));
}

// ---- model ----

TEST_F(QMXUIBaseTitleViewOldTest, InitialisersGiveTheirTypeAndDefaultsBeforeAnyLayout) {
  // init() alone differs in giving type 1; the initialiser with just a frame gives 0.
  auto plain = QMXUIBaseTitleViewOld::init();
  EXPECT_EQ(plain->nType(), 1);
  EXPECT_TRUE(plain->subviews().empty()) << "no frame, no layout";
  auto zero = QMXUIBaseTitleViewOld::initWithFrame(Rect(0, 0, 320, 64));
  EXPECT_EQ(zero->nType(), 0);
  // The type has to be stored before the frame is applied, because applying the frame runs the
  // first layout and that makes the buttons.
  auto typed = QMXUIBaseTitleViewOld::initWithFrame(Rect(0, 0, 320, 64), 0x0101);
  ASSERT_NE(typed->firstBtn(), nullptr) << "the first layout already sees the type";
  EXPECT_FALSE(typed->firstBtn()->isHidden());
  ASSERT_NE(typed->fourthBtn(), nullptr);
  EXPECT_TRUE(typed->bShowSearchBar());
  EXPECT_FALSE(typed->bHasCloseBtn());
  EXPECT_EQ(typed->nsStockCode(), std::string());
  EXPECT_EQ(typed->nsTitle(), "");

  platform::Environment::Scope pad(testsupport::device(true));
  auto tablet = QMXUIBaseTitleViewOld::initWithFrame(Rect(0, 0, 768, 64), 0x1100);
  ASSERT_NE(tablet->pSearchBar(), nullptr);
  size_t searchBars = 0;
  // Counts by class and not by tag, so a second search bar left behind by a repeated layout would
  // be found as well.
  for (const auto& v : tablet->subviews()) searchBars += std::dynamic_pointer_cast<platform::SearchBar>(v) ? 1 : 0;
  EXPECT_EQ(searchBars, 1u) << "the search bar made by the first layout is the one the bar keeps";
}

TEST_F(QMXUIBaseTitleViewOldTest, EmptyFramesAndLayoutStringsLayOutNothing) {
  auto b = bar(0x0101);
  const auto before = b->subviews().size();
  // A frame with zero width or zero height is refused altogether: it runs no layout and does not
  // replace the old frame, as the check of 320 by 64 shows.
  b->setFrame(Rect(0, 0, 0, 64));
  b->setFrame(Rect(0, 0, 320, 0));
  EXPECT_EQ(b->frame(), Rect(0, 0, 320, 64));
  EXPECT_EQ(b->subviews().size(), before);

  // A layout string set beforehand keeps the type from being laid out: the frame is taken over but
  // no views are made, in spite of type 0x0101.
  auto configured = bar(0x0101, Rect(0, 0, 320, 64), [](Bar& b) { b.setNsType("00000"); });
  EXPECT_EQ(configured->frame(), Rect(0, 0, 320, 64));
  EXPECT_TRUE(configured->subviews().empty());
}

TEST_F(QMXUIBaseTitleViewOldTest, NoViewGetsANegativeSize) {
  // The lambda calls itself through its captured name, so it needs a std::function with a declared
  // type; auto could not be used inside its own initialiser.
  const std::function<void(const View&)> noNegative = [&](const View& v) {
    EXPECT_GE(v.frame().size.width, 0) << v.tag();
    EXPECT_GE(v.frame().size.height, 0) << v.tag();
    for (const auto& sub : v.subviews()) noNegative(*sub);
  };
  for (const bool isPad : {false, true}) {
    platform::Environment::Scope device(testsupport::device(isPad));
    for (int type : {0x2111, 0x0140, 0x0510, 0x4000, 0x12111, 0x0800}) {
      SCOPED_TRACE(type);
      // The bar is smaller than what goes into it: 12 - 20 leaves -8 below the top strip, and 40 -
      // 140 leaves -100 beside the title. The left width of -30 and the stock with its badge add
      // more sums that would go below zero if sizes were not held at 0.
      auto b = bar(type, Rect(0, 0, 40, 12), [](Bar& b) {
        b.setBHasCloseBtn(true);
        b.setNLeftViewWidth(-30);
        b.setCurrentStockInfo("000002", std::string("海邦"));
        b.setStockDetailInfo(110, 0x11);
      });
      noNegative(*b);
      // Both detail layouts are run on both devices with an even smaller area, and the whole tree
      // is walked again, since they add views the first walk could not see.
      b->DealWithDetailTitle(Rect(0, 0, 10, 5));
      b->DealWithDetailTitle_iphone(Rect(0, 0, 10, 5));
      noNegative(*b);
      b->removeFromSuperview();
    }
  }
}

}  // namespace
