// The bottom page bar: slot, button, icon and label geometry by device, width, margins,
// pages, drawn names and image size; tap sequences on a navigation stack with an owner
// that allows, refuses and shows the more panel; theme changes to fewer pages; the page
// status numbers and their images.
#include "Vantel/bars/QMXUIToolBarView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrum/base/qmxUINavigationController.h"
#include "Kestrum/base/qmxViewControllerPrivate.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/qmxToolbarMoreView.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/widgets/qmxNineCellView.h"
#include "Vantel/widgets/qmxUINineGridView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/Vantel/bars/PageBarFixture.h"
#include "tests/Vantel/bars/PageBarOwner.h"
#include "tests/support/ViewTaps.h"

namespace {

using barstest::PageBarOwner;
using barstest::profileList;
using platform::Dictionary;
using platform::Rect;
using platform::Value;
using Positions = std::set<int64_t>;
using Log = std::vector<std::string>;

// Each entry reads id, picture, selected picture and name, split by bars; the selected picture is
// left empty here. The place in the list is the page index the tests tap: index 0 is the home
// page, which pops the stack, and index 4 (id 10005) is the more page, which opens the panel
// instead of asking for a page.
const std::vector<std::optional<std::string>> kFivePages = {
    "10001|icon.png||Home", "10002|icon.png||Quote", "10003|icon.png||Trade", "10004|icon.png||News",
    "10005|icon.png||More"};

class QMXUIToolBarViewTest : public barstest::PageBarFixture {
 protected:
  // The shared profile is dropped before the bar is created, so that the bar takes its settings
  // from the profile the test has just written. The frame is set last and puts the bar at the
  // bottom of a 568-point window: at the default height of 49 its top is at 519.
  std::shared_ptr<QMXUIToolBarView> makeBar(double width = 320, double height = 49) {
    g_pQMXTabBarProfile.reset();
    auto bar = platform::View::create<QMXUIToolBarView>();
    bar->setPDelegate(owner);
    window->addSubview(bar);
    bar->setFrame(Rect(0, 568 - height, width, height));
    return bar;
  }
  // Gathers the indexes of the visible checked buttons. It looks at eight places, more than the
  // six pages of the longest profile here, and skips places without a button. Hidden buttons are
  // left out because a bar keeps the button of a page that a theme has taken away.
  static Positions checked(QMXUIToolBarView& bar) {
    Positions on;
    for (int64_t i = 0; i < 8; ++i) {
      auto button = bar.buttonAt(i);
      if (button && !button->isHidden() && button->checked()) on.insert(i);
    }
    return on;
  }
  // The tap goes through the window at the middle of the rectangle, not straight to the view, so
  // whichever view lies there receives it.
  void tapAt(const platform::View& view, const Rect& inView) {
    const Rect r = view.convertRectTo(inView, window.get());
    window->tap(platform::Point{r.midX(), r.midY()});
  }
  // A failed assertion leaves only this helper, not the test that called it; the steps after it
  // still run and report their own differences.
  void tapButton(QMXUIToolBarView& bar, int64_t i) {
    auto button = bar.buttonAt(i);
    ASSERT_NE(button, nullptr) << i;
    tapAt(*button, button->bounds());
  }
  // Owner and a navigation stack of three screens: the root, a pushed screen, and one
  // pushed with show type -3 (kept out of the pushed list, as the navigation does).
  void makeStack() {
    nav = qmxUINavigationController::withRoot(root);
    nav->pushViewController(pushed, false);
    // The show type has to be on the screen before the push, since the navigation looks at it when
    // deciding what to list.
    setVcShowType(*hidden, Value("-3"));
    nav->pushViewController(hidden, false);
    g_navigationController = nav;
    // Emptied after the pushes, so a test starts with three screens on the stack and none in the
    // list. The first page switch then brings the list to one entry, the plain pushed screen.
    g_ayPushedViewController->clear();
  }
  // Returns a copy, so what a test holds does not change when the bar rebuilds the shared list.
  std::vector<std::shared_ptr<platform::ViewController>> pushedList() const { return *g_ayPushedViewController; }

  std::shared_ptr<PageBarOwner> owner = std::make_shared<PageBarOwner>();
  std::shared_ptr<platform::ViewController> root = platform::ViewController::create();
  std::shared_ptr<platform::ViewController> pushed = platform::ViewController::create();
  std::shared_ptr<platform::ViewController> hidden = platform::ViewController::create();
  // Stays null until makeStack runs; the geometry and theme tests work without a navigation stack.
  std::shared_ptr<qmxUINavigationController> nav;
};

// Rejects NaN, infinite and negative sizes but lets a zero size through, as margins wider than the
// bar give slots of width 0.
bool finite(const Rect& r) {
  return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
         r.width() >= 0 && r.height() >= 0;
}

TEST_F(QMXUIToolBarViewTest, SlotsButtonsIconsAndLabelsFollowDeviceProfileAndImage) {
  writeImage("QMXLogo.png", 40, 30);
  // Frames of buttons are in the bar's coordinates, those of icon and label in the button's. An
  // empty icon0 or label0 means that the view must not exist, whereas an empty lastIcon only means
  // that it is not compared.
  struct Case {
    const char* why;
    bool pad;
    double width;
    size_t pages;
    Dictionary settings;
    std::optional<platform::Size> image;  // nothing: the image does not exist
    std::vector<Rect> buttons;
    std::optional<Rect> icon0 = std::nullopt;   // icon of the first button
    std::optional<Rect> label0 = std::nullopt;  // label of the first button
    std::optional<Rect> lastIcon = std::nullopt;
  };
  // A phone slot is the width over the pages, rounded down: 320 / 5 = 64, and an icon-only button
  // is its 30-point picture centred there, x = (64 - 30) / 2 = 17, y = (49 - 30) / 2 = 9.5. With
  // names, 45 points are split: the label takes the lower quarter, 11.25 from 33.75, and the icon
  // is centred above at (33.75 - 30) / 2 = 1.875. Five tablet slots are 155 wide, so the last,
  // starting at 620, is cut to 768 - 620 = 148.
  const std::vector<Case> cases = {
      {"phone, five pages, icon-only", false, 320, 5, {}, platform::Size{30, 30},
       {Rect(17, 9.5, 30, 30), Rect(81, 9.5, 30, 30), Rect(145, 9.5, 30, 30), Rect(209, 9.5, 30, 30),
        Rect(273, 9.5, 30, 30)}},
      {"phone, three pages", false, 320, 3, {}, platform::Size{30, 30},
       {Rect(38, 9.5, 30, 30), Rect(144, 9.5, 30, 30), Rect(250, 9.5, 30, 30)}},
      {"tablet, head margin, six pages, the last slot cut at the edge", true, 768, 6,
       {{"MarginHead", Value(100)}}, platform::Size{30, 30},
       {Rect(100, 0, 113, 49), Rect(213, 0, 113, 49), Rect(326, 0, 113, 49), Rect(439, 0, 113, 49),
        Rect(552, 0, 113, 49), Rect(665, 0, 103, 49)},
       Rect(41.5, 7.5, 30, 30), std::nullopt, Rect(36.5, 7.5, 30, 30)},
      {"phone, drawn names", false, 320, 5, {{"DrawName", Value(1)}}, platform::Size{30, 30},
       {Rect(0, 0, 64, 49), Rect(64, 0, 64, 49), Rect(128, 0, 64, 49), Rect(192, 0, 64, 49), Rect(256, 0, 64, 49)},
       Rect(17, 1.875, 30, 30), Rect(0, 33.75, 64, 11.25)},
      {"tablet, the profile draws names: a tablet draws none and keeps no row for them", true, 768, 5,
       {{"DrawName", Value(1)}}, platform::Size{30, 30},
       {Rect(0, 0, 155, 49), Rect(155, 0, 155, 49), Rect(310, 0, 155, 49), Rect(465, 0, 155, 49),
        Rect(620, 0, 148, 49)},
       Rect(62.5, 7.5, 30, 30)},
      {"tablet, large icon shrinks and keeps the top at 2", true, 768, 5, {}, platform::Size{60, 60},
       {Rect(0, 0, 155, 49), Rect(155, 0, 155, 49), Rect(310, 0, 155, 49), Rect(465, 0, 155, 49),
        Rect(620, 0, 148, 49)},
       Rect(55, 2, 45, 45)},
      {"phone, drawn names, missing image: an empty icon", false, 320, 5, {{"DrawName", Value(1)}}, std::nullopt,
       {Rect(0, 0, 64, 49), Rect(64, 0, 64, 49), Rect(128, 0, 64, 49), Rect(192, 0, 64, 49), Rect(256, 0, 64, 49)},
       Rect(32, 16.875, 0, 0), Rect(0, 33.75, 64, 11.25)},
      {"more to show than pages: only the pages", false, 320, 5, {{"MaxDisplay", Value(7)}}, platform::Size{30, 30},
       {Rect(17, 9.5, 30, 30), Rect(81, 9.5, 30, 30), Rect(145, 9.5, 30, 30), Rect(209, 9.5, 30, 30),
        Rect(273, 9.5, 30, 30)}},
      {"fewer to show than pages", false, 320, 5, {{"MaxDisplay", Value(2)}}, platform::Size{30, 30},
       {Rect(65, 9.5, 30, 30), Rect(225, 9.5, 30, 30)}},
      {"margins wider than the bar: empty slots", false, 320, 3,
       {{"DrawName", Value(1)}, {"MarginHead", Value(200)}, {"MarginTail", Value(200)}}, platform::Size{30, 30},
       {Rect(200, 0, 0, 49), Rect(200, 0, 0, 49), Rect(200, 0, 0, 49)}, Rect(0, 1.875, 0, 30),
       Rect(0, 33.75, 0, 11.25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The device holds until the end of this round, and must be in place before the bar is made
    // because the bar's layout depends on it.
    platform::Environment::Scope device(testsupport::device(c.pad));
    // The missing picture needs a name of its own: icon.png is still on disk from the cases
    // before.
    const std::string image = c.image ? "icon.png" : "none.png";
    if (c.image) writeImage(image, c.image->width, c.image->height);
    std::vector<std::optional<std::string>> items;
    // Gives entries such as "10001|icon.png||P0". The id keeps its five digits only up to nine
    // pages.
    for (size_t i = 0; i < c.pages; ++i) items.push_back("1000" + std::to_string(i + 1) + "|" + image + "||P" + std::to_string(i));
    writeProfile("qmxTabBarProfile", profileList(items, c.settings));
    auto bar = makeBar(c.width);
    EXPECT_EQ(bar->shownCount(), static_cast<int64_t>(c.buttons.size()));
    for (size_t i = 0; i < c.buttons.size(); ++i) {
      auto button = bar->buttonAt(static_cast<int64_t>(i));
      ASSERT_NE(button, nullptr) << i;
      EXPECT_EQ(button->frame(), c.buttons[i]) << i;
      EXPECT_TRUE(finite(button->frame())) << i;
      // Tags are a base plus the page index. In the icon-only phone bar there is no such view, as
      // the button itself is the picture.
      auto icon = button->viewWithTag(QMXUIToolBarView::kIconTag + static_cast<int64_t>(i));
      if (icon) {
        EXPECT_TRUE(finite(icon->frame())) << i;
      }
    }
    // The place just past the last shown page has no button, so a MaxDisplay of 7 with five pages,
    // or of 2, leaves no spare ones behind.
    EXPECT_EQ(bar->buttonAt(static_cast<int64_t>(c.buttons.size())), nullptr);
    auto first = bar->buttonAt(0);
    auto icon = first->viewWithTag(QMXUIToolBarView::kIconTag);
    auto label = first->viewWithTag(QMXUIToolBarView::kLabelTag);
    // Compares presence in both directions: an icon view that should not be there fails just like
    // a missing one.
    EXPECT_EQ(icon != nullptr, c.icon0.has_value());
    if (icon && c.icon0) {
      EXPECT_EQ(icon->frame(), *c.icon0);
    }
    EXPECT_EQ(label != nullptr, c.label0.has_value());
    if (label && c.label0) {
      EXPECT_EQ(label->frame(), *c.label0);
      EXPECT_EQ(std::static_pointer_cast<platform::Label>(label)->text(), "P0");
    }
    if (c.lastIcon) {
      const auto last = static_cast<int64_t>(c.buttons.size()) - 1;
      EXPECT_EQ(bar->buttonAt(last)->viewWithTag(QMXUIToolBarView::kIconTag + last)->frame(), *c.lastIcon);
    }
    auto logo = bar->viewWithTag(QMXUIToolBarView::kLogoTag);
    EXPECT_EQ(logo != nullptr, c.pad);
    if (logo) {
      // The logo is as wide as its 40-point picture but takes the full 49 points of the bar's
      // height, not the picture's 30.
      EXPECT_EQ(logo->frame(), Rect(10, 0, 40, 49));
    }
    // Clears the place for the next case, whose bar goes into the same window.
    bar->removeFromSuperview();
  }
}

// A page button held under the finger glows over its icon: the icon's pixels lighten, in
// the drawn bar (a phone with drawn names, a tablet) and on the picture button of the
// icon-only bar.
TEST_F(QMXUIToolBarViewTest, AHeldPageButtonLightensItsIcon) {
  constexpr double kScale = 2;
  // A dark grey of 0.3 leaves room to get lighter; on a white picture the glow could not be seen.
  writeImage("icon.png", 30, 30, 0.3);
  struct Case {
    const char* why;
    bool pad;
    double width;
    Dictionary settings;
  };
  const Case cases[] = {
      {"phone, drawn names", false, 320, {{"DrawName", Value(1)}}},
      {"tablet", true, 768, {}},
      {"phone, icon-only: the button is its picture", false, 320, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment::Scope device(testsupport::device(c.pad));
    writeProfile("qmxTabBarProfile", profileList(kFivePages, c.settings));
    auto bar = makeBar(c.width);
    auto button = bar->buttonAt(1);
    ASSERT_NE(button, nullptr);
    // The icon view of the drawn bar, or the picture button itself.
    std::shared_ptr<platform::View> icon = button->viewWithTag(QMXUIToolBarView::kIconTag + 1);
    if (!icon || icon->isHidden()) icon = button;
    // Pins down which way each case goes: only the icon-only phone may fall back to the button, so
    // a lost icon view in the other two cases is noticed.
    EXPECT_EQ(icon == button, c.settings.empty() && !c.pad);
    // Layout is finished before the first picture, so that the two differ by the held state alone.
    window->layoutIfNeeded();
    const auto before = platform::renderToImage(*bar, kScale);
    const Rect inWindow = button->convertRectTo(button->bounds(), nullptr);
    // The touch begins and is left open while the second picture is taken. It is cancelled
    // afterwards rather than ended, so it does not count as a tap on the page.
    window->sendTouch(platform::TouchPhase::Began, platform::Point{inWindow.midX(), inWindow.midY()});
    ASSERT_TRUE(button->isHighlighted());
    const auto held = platform::renderToImage(*bar, kScale);
    window->sendTouch(platform::TouchPhase::Cancelled, platform::Point{inWindow.midX(), inWindow.midY()});
    ASSERT_TRUE(before && held);
    // The picture shows the bar, so the icon's area is needed in the bar's coordinates, and is
    // then doubled by the scale. For the icon-only phone, x from 81 to 111 becomes pixels 162 to
    // 222, which makes 60 by 60, or 3600 pixels.
    const Rect area = icon->convertRectTo(icon->bounds(), bar.get());
    int changed = 0;
    int darker = 0;
    for (int y = static_cast<int>(area.minY() * kScale); y < static_cast<int>(area.maxY() * kScale); ++y)
      for (int x = static_cast<int>(area.minX() * kScale); x < static_cast<int>(area.maxX() * kScale); ++x) {
        const auto a = before->pixelAt(x, y);
        const auto b = held->pixelAt(x, y);
        if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
        ++changed;
        // Brightness is the plain sum of the three colour channels; alpha plays no part in the
        // comparison.
        if (b.r + b.g + b.b < a.r + a.g + a.b) ++darker;
      }
    // The glow's disc of 20 points' radius covers well over a third of the 30-point icon.
    EXPECT_GT(changed, 1500) << changed << " of the icon's " << area.width() * area.height() * kScale * kScale;
    EXPECT_EQ(darker, 0);
    bar->removeFromSuperview();
  }
}

TEST_F(QMXUIToolBarViewTest, SeperatorsCloseEachSlotInTheProfilesColour) {
  writeImage("icon.png", 30, 30);
  writeProfile("qmxTabBarProfile",
               profileList({"10001|icon.png||A", "10002|icon.png||B", "10003|icon.png||C"},
                           {{"ShowSeperator", Value(1)}, {"SeperatorColor", Value("255,0,0")}}));
  auto bar = makeBar();
  for (int64_t i = 0; i < 3; ++i) {
    auto line = bar->viewWithTag(QMXUIToolBarView::kSeperatorTag + i);
    ASSERT_NE(line, nullptr);
    // Three pages on 320 points give slots of 106, and the line takes the last point of each: x =
    // 105, 211 and 317. It stays 5 points from top and bottom, so its height is 49 - 10 = 39.
    EXPECT_EQ(line->frame(), Rect(106.0 * static_cast<double>(i) + 105, 5, 1, 39));
    EXPECT_EQ(line->backgroundColor(), platform::Color(1, 0, 0));
  }
}

// One action and the whole state expected after it. A word other than the three kinds, such as
// "start", does nothing and so checks the state as it stands.
struct Step {
  const char* what;  // "tap N", "close", "status"
  Log asked;         // what the owner heard during the step
  Positions checked;
  int64_t selected;
  // The page that a closing more panel returns to. Opening the panel leaves it alone, and -1 means
  // there is no such page.
  int64_t previous;
  size_t stack;   // screens on the navigation stack
  size_t pushed;  // screens in the pushed list
};

class QMXUIToolBarViewTapTest : public QMXUIToolBarViewTest {
 protected:
  // Profile, default index and navigation stack come before the bar, which checks its default page
  // when it is made. Each tap test therefore starts with page 1 checked.
  void SetUp() override {
    QMXUIToolBarViewTest::SetUp();
    writeImage("icon.png", 30, 30);
    writeProfile("qmxTabBarProfile", profileList(kFivePages));
    g_pSystermConfig->setNDefaultIndex(1);
    makeStack();
    bar = makeBar();
  }
  void play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      // Cleared at each step, so the expected log holds only what that step caused; after play the
      // log still has the entries of the last step.
      owner->log.clear();
      const std::string what = s.what;
      if (what.starts_with("tap ")) tapButton(*bar, std::stoi(what.substr(4)));
      if (what == "close") owner->closePanel();
      if (what == "status") platform::NotificationCenter::defaultCenter().post(std::string(QMXUIToolBarView::kChangeTabBarStatus));
      EXPECT_EQ(owner->log, s.asked);
      EXPECT_EQ(checked(*bar), s.checked);
      EXPECT_EQ(bar->nSelected(), s.selected);
      EXPECT_EQ(bar->nPreSelectd(), s.previous);
      EXPECT_EQ(nav->viewControllers().size(), s.stack);
      EXPECT_EQ(pushedList().size(), s.pushed);
      // The list is empty before the first switch and after a return to the root, so its front may
      // be read only behind this test.
      if (!pushedList().empty()) {
        EXPECT_EQ(pushedList().front(), pushed) << "never the root or a screen of type -3";
      }
    }
  }
  std::shared_ptr<QMXUIToolBarView> bar;
};

TEST_F(QMXUIToolBarViewTapTest, SwitchesRefusalsAndTheMorePanelLeaveOnePageChecked) {
  owner->refused = {0, 3};
  // The second tap on 4 keeps 2 as the previous page, not 4, so closing goes back to 2, and a
  // second close finds nothing to undo. Tapping 1 leaves the more page without a close. Page 0 is
  // refused, so 1 stays checked, yet the stack still drops from three screens to the root and the
  // pushed list empties.
  play({
      {"start", {}, {1}, 1, 1, 3, 0},
      {"tap 2", {"ask:2"}, {2}, 2, 2, 3, 1},
      {"tap 3", {"ask:3"}, {2}, 2, 2, 3, 1},
      {"tap 2", {"ask:2"}, {2}, 2, 2, 3, 1},
      {"tap 4", {"more"}, {4}, 4, 2, 3, 1},
      {"status", {}, {4}, 4, 2, 3, 1},
      {"tap 4", {"more"}, {4}, 4, 2, 3, 1},
      {"close", {}, {2}, 2, 2, 3, 1},
      {"close", {}, {2}, 2, 2, 3, 1},
      {"tap 4", {"more"}, {4}, 4, 2, 3, 1},
      {"tap 1", {"ask:1"}, {1}, 1, 1, 3, 1},
      {"tap 0", {"ask:0"}, {1}, 1, 1, 1, 0},
  });
}

// The more page's road with the real panel: the bar's more page opens it (as its owner
// does), a pick in its function grid closes it, and the bar checks the page shown before.
TEST_F(QMXUIToolBarViewTapTest, APickInTheMorePanelBringsBackThePageShownBefore) {
  play({{"tap 2", {"ask:2"}, {2}, 2, 2, 3, 1}, {"tap 4", {"more"}, {4}, 4, 2, 3, 1}});
  ASSERT_TRUE(owner->panelOpen);
  auto panel = qmxToolbarMoreView::initWithShowType(0);
  panel->SetAyGridCell({"icon.png|买入|1301|p", "icon.png|卖出|1302|p", "icon.png|撤单|1303|p"});
  window->addSubview(panel);
  panel->setFrame(Rect(0, 0, 320, 400));
  // The grid's cells are looked up by tag next, so layout has to run first to have them in place.
  window->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<qmxNineCellView>(
      panel->pNineGridView()->viewWithTag(qmxUINineGridView::kCellTagBase + 1));
  ASSERT_TRUE(cell);
  testsupport::tapMiddleOf(*cell->cellbtn());
  EXPECT_EQ(checked(*bar), Positions{2});
  EXPECT_EQ(bar->nPreSelectd(), 2);
  // The single entry is left from the tap that opened the panel; the pick itself has added
  // nothing.
  EXPECT_EQ(owner->log, Log{"more"}) << "closing the panel asks for no page";
}

TEST_F(QMXUIToolBarViewTapTest, AnOwnerWithoutThePanelOrAnswersStillLeavesOnePageChecked) {
  // An owner that does not answer for the panel hears nothing, and the tap on 4 falls back to page
  // 1 instead of leaving the more page checked.
  owner->answersMore = false;
  owner->refused = {1};
  play({
      {"tap 4", {}, {1}, 1, 1, 3, 1},
      {"close", {}, {1}, 1, 1, 3, 1},
      {"tap 1", {"ask:1"}, {1}, 1, 1, 3, 1},
      {"tap 2", {"ask:2"}, {2}, 2, 2, 3, 1},
  });
  // The owner still logs the question but gives no answer, and the bar takes that as consent: page
  // 3 becomes checked.
  owner->answersAsk = false;
  play({
      {"tap 3", {"ask:3"}, {3}, 3, 3, 3, 1},
      {"tap 0", {"ask:0"}, {0}, 0, 0, 1, 0},
  });
}

TEST_F(QMXUIToolBarViewTapTest, APanelClosingWithoutAMorePageTapChangesNothing) {
  play({
      {"close", {}, {1}, 1, 1, 3, 0},
      {"tap 2", {"ask:2"}, {2}, 2, 2, 3, 1},
      {"close", {}, {2}, 2, 2, 3, 1},
  });
}

TEST_F(QMXUIToolBarViewTapTest, TheMorePageAsTheDefaultStaysCheckedWhenAPanelCloses) {
  // The default page is taken when a bar is made, so the bar from SetUp has to be replaced for the
  // new index to count.
  g_pSystermConfig->setNDefaultIndex(4);
  bar->removeFromSuperview();
  bar = makeBar();
  // With the more page as the start there is no page before it, hence -1, and a closing panel
  // leaves 4 checked. The first ordinary tap sets both numbers to 2.
  play({
      {"start", {}, {4}, 4, -1, 3, 0},
      {"close", {}, {4}, 4, -1, 3, 0},
      {"status", {}, {4}, 4, -1, 3, 0},
      {"tap 2", {"ask:2"}, {2}, 2, 2, 3, 1},
  });
}

TEST_F(QMXUIToolBarViewTapTest, BothHomePageIdsPopToTheRootEvenWhenRefused) {
  // The home page with id 10016 stands at index 1 here, so the pop to the root must come from the
  // id and not from being first.
  writeProfile("qmxTabBarProfile", profileList({"10002|icon.png||Quote", "10016|icon.png||Home2", "10003|icon.png||Trade"}));
  g_pSystermConfig->setNDefaultIndex(0);
  bar->removeFromSuperview();
  bar = makeBar();
  owner->refused = {1};
  play({
      {"tap 2", {"ask:2"}, {2}, 2, 2, 3, 1},
      {"tap 1", {"ask:1"}, {2}, 2, 2, 1, 0},
  });
  // The refused tap has already popped everything, so a screen is pushed again to give the allowed
  // tap something to pop: two screens become one.
  nav->pushViewController(pushed, false);
  owner->refused.clear();
  play({{"tap 1", {"ask:1"}, {1}, 1, 1, 1, 0}});
}

TEST_F(QMXUIToolBarViewTapTest, PagesAreFoundByNameAndDefaultIndexOutsideChecksNothing) {
  // The profile writes this name as "News", so the search does not depend on upper or lower case.
  bar->OnDealToolBarByName("NEWS");
  EXPECT_EQ(owner->log, Log{"ask:3"});
  EXPECT_EQ(checked(*bar), Positions{3});
  bar->OnDealToolBarByName("Nothing");
  EXPECT_EQ(owner->log, Log{"ask:3"}) << "-1 asks nobody";
  // Ids in the profile are read as hexadecimal: the text "10005" matches the number 0x10005.
  EXPECT_EQ(bar->GetTabItemIndexByID(0x10005), 4);

  // Only indexes 0 to 4 exist, so 7 checks no button and leaves no previous page either.
  g_pSystermConfig->setNDefaultIndex(7);
  auto other = makeBar();
  EXPECT_EQ(checked(*other), Positions{});
  EXPECT_EQ(other->nPreSelectd(), -1);
}

TEST_F(QMXUIToolBarViewTest, AThemeWithFewerPagesHidesTheRestAndRenamesAndRecolours) {
  writeImage("icon.png", 30, 30);
  const Dictionary drawn = {{"DrawName", Value(1)}, {"ShowSeperator", Value(1)}, {"SeperatorColor", Value("255,0,0")}};
  writeProfile("qmxTabBarProfile", profileList(kFivePages, drawn));
  writeProfile("qmxTabBarProfileForWhite",
               profileList({"10001|icon.png||首页", "10002|icon.png||行情", "10003|icon.png||交易", "10004|icon.png||资讯"},
                           {{"DrawName", Value(1)}, {"ShowSeperator", Value(1)}, {"SeperatorColor", Value("0,0,255")}}));
  g_pSystermConfig->setNDefaultIndex(1);
  auto bar = makeBar();
  // Kept before the theme changes, because the old fifth slot, x from 256 to 320, is tapped later
  // on.
  const Rect lastPlace = bar->buttonAt(4)->frame();

  // The skin type is set before the notification is posted, since the bar picks the profile of the
  // current skin when it hears of the change.
  g_nSkinType = 1;
  platform::NotificationCenter::defaultCenter().post(std::string(QMXUIToolBarView::kChangeTheme));
  EXPECT_EQ(bar->shownCount(), 4);
  const char* names[] = {"首页", "行情", "交易", "资讯"};
  for (int64_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto button = bar->buttonAt(i);
    EXPECT_FALSE(button->isHidden());
    // Four pages now share 320 points, so the slots have grown from 64 to 80.
    EXPECT_EQ(button->frame(), Rect(80.0 * static_cast<double>(i), 0, 80, 49));
    auto label = std::dynamic_pointer_cast<platform::Label>(button->viewWithTag(QMXUIToolBarView::kLabelTag + i));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), names[i]);
    auto line = bar->viewWithTag(QMXUIToolBarView::kSeperatorTag + i);
    EXPECT_EQ(line->backgroundColor(), platform::Color(0, 0, 1));
    EXPECT_FALSE(line->isHidden());
  }
  auto fifth = bar->buttonAt(4);
  ASSERT_NE(fifth, nullptr) << "made once, never removed";
  EXPECT_TRUE(fifth->isHidden());
  EXPECT_TRUE(bar->viewWithTag(QMXUIToolBarView::kSeperatorTag + 4)->isHidden());
  EXPECT_EQ(checked(*bar), Positions{1});

  // A tap where the fifth page was reaches the fourth page, never the old button; the old
  // button's action run directly is refused too.
  owner->log.clear();
  // The old slot's middle, x = 288, now lies in the fourth slot, 240 to 320. The frame is relative
  // to the bar, so the bar's top at 519 is added to y.
  window->tap(platform::Point{lastPlace.midX(), 568 - 49 + lastPlace.midY()});
  EXPECT_EQ(owner->log, Log{"ask:3"});
  EXPECT_EQ(checked(*bar), Positions{3});
  // Calling the action directly goes round the hit test that keeps taps off a hidden button, so
  // the bar itself has to refuse a page that is no longer shown.
  bar->OnPageInfoItem(fifth);
  EXPECT_EQ(owner->log, Log{"ask:3"});
  EXPECT_FALSE(fifth->checked());
  EXPECT_EQ(checked(*bar), Positions{3});
  EXPECT_EQ(bar->nSelected(), 3);
}

TEST_F(QMXUIToolBarViewTest, StatusNumbersShowTheirImagesByTheProfilePlace) {
  // Each picture has its own grey, so one pixel tells which was loaded: 0.2 reads as 51, 0.4 as
  // 102, 0.7 as 179, 0.9 as 230.
  writeImage("home.png", 30, 30, 0.1);
  writeImage("news.png", 30, 30, 0.2);
  writeImage("news+3.png", 30, 30, 0.9);
  writeImage("news_sel.png", 30, 30, 0.4);
  writeImage("news_sel+3.png", 30, 30, 0.7);
  // The second entry is skipped: the news page keeps the key of the third place.
  writeProfile("qmxTabBarProfile", profileList({"10001|home.png||Home", "", "10004|news.png|news_sel.png|News"}));
  auto bar = makeBar();
  // Red alone is enough for a grey picture. A missing picture gives -1, which no pixel can have.
  const auto level = [&](const std::shared_ptr<const platform::Image>& image) {
    return image ? static_cast<int>(image->pixelAt(0, 0).r) : -1;
  };
  struct Case {
    const char* why;
    Dictionary status;
    int normal;
    int selected;
  };
  // The cases run in turn on one bar, so each must also undo the one before. A status may be text
  // or a number. The news page is second in the shown list but third in the profile, so only tab3
  // reaches it. For status 5 there are no pictures, and the plain ones do not step in.
  const Case cases[] = {
      {"the key of the news page's place", {{"tab3", Value("3")}}, 230, 179},
      {"the key of its place in the shown list means nothing", {{"tab2", Value(3)}}, 51, 102},
      {"back to no status", {{"tab3", Value(0)}}, 51, 102},
      {"a status without its images shows none", {{"tab3", Value(5)}}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Written before the post, as the bar reads the status numbers when the notification arrives.
    writeStatus(c.status);
    platform::NotificationCenter::defaultCenter().post(std::string(QMXUIToolBarView::kChangeTabBarStatus));
    auto button = bar->buttonAt(1);
    EXPECT_EQ(level(button->noImage()), c.normal);
    EXPECT_EQ(level(button->yesImage()), c.selected);
    // The home page has no status in these cases and must keep its plain picture throughout.
    EXPECT_EQ(level(bar->buttonAt(0)->noImage()), 25);
  }
  // A status cuts the name at its first dot and adds a plus sign and the number, so "a.b.png"
  // loses "b" as well. Status 0 returns the name whole, extension included, and an empty name
  // stays empty.
  EXPECT_EQ(QMXUIToolBarView::StatusImageName("news.png", 2), "news+2");
  EXPECT_EQ(QMXUIToolBarView::StatusImageName("a.b.png", 1), "a+1");
  EXPECT_EQ(QMXUIToolBarView::StatusImageName("", 1), "");
  EXPECT_EQ(QMXUIToolBarView::StatusImageName("news.png", 0), "news.png");
}

}  // namespace
