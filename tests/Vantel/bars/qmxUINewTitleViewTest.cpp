/*
 * Exercises a title bar made of a left button, a right button and a two-word segment: how
 * "function|word" items become words and reports, how the parts are laid out, and which parts the
 * bar owns. The bar makes its missing parts at the first non-empty frame, so a frame must be set
 * before a test reads pSwitch() or taps a word, while items may come before or after it. Reports
 * go to a screen object whose log the tests compare.
 */
#include "Vantel/bars/qmxUINewTitleView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/qmxUINewTitleViewDelegate.h"
#include "Vantel/widgets/qmxUISegment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Point;
using platform::Rect;
using Log = std::vector<std::string>;

// "<function id>:<item>" per report.
class Screen : public platform::Object, public qmxUINewTitleViewDelegate {
 public:
  Log log;
  void qmxNewTitleClick(qmxUISegment&, int functionID, const std::string& params) override {
    log.push_back(std::to_string(functionID) + ":" + params);
  }
};

class qmxUINewTitleViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::View::create<platform::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
  }
  // The application object is shared between tests, so a window left in it would still be there
  // for the next one.
  void TearDown() override { platform::Application::shared()->removeAllWindows(); }

  std::shared_ptr<qmxUINewTitleView> bar(const Rect& frame = Rect(0, 0, 320, 64)) {
    auto view = platform::View::create<qmxUINewTitleView>();
    view->setPDelegate(screen);
    window->addSubview(view);
    view->setFrame(frame);
    return view;
  }
  // A tap in the middle of one of the segment's words.
  void tapWord(const qmxUINewTitleView& view, bool right) {
    const auto& label = right ? view.pSwitch()->lblOff() : view.pSwitch()->lblOn();
    const Rect r = label->convertRectTo(label->bounds(), window.get());
    window->tap(Point{r.midX(), r.midY()});
  }

  testsupport::TempAppBundle app;
  platform::Environment::Scope phone{platform::Environment()};
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

TEST_F(qmxUINewTitleViewTest, ItemListsGiveWordsReportsAndTheChosenFunction) {
  struct Step {
    enum Kind { TapRight, TapLeft, Select } kind;
    int64_t index = 0;
  };
  struct Case {
    const char* why;
    std::vector<std::string> items;
    bool beforeFrame;
    std::vector<Step> steps;
    const char* left;
    const char* right;
    bool hidden;
    Log wantReports;
    int wantFunction;
    size_t wantStored;
  };
  const std::string a = "1001|A";
  // Only the second field becomes a word, but the listener receives the whole item, so the
  // expected report ends in "1002|B|extra".
  const std::string b = "1002|B|extra";
  // An item without a bar is not usable, and at most two usable ones are stored. The function is
  // -1 when the chosen side has no item. A tap reports only a change, so left, right, right gives
  // one report, while setSelectSegmentIndex reports every call that lands on an item: 0, 0, 7, -1
  // gives four. Index 0 is the left word, and 7 and -1 both end on the right.
  const Case cases[] = {
      {"two items: a tap on the right word", {a, b}, false, {{Step::TapRight}}, "A", "B", false,
       {"1002:1002|B|extra"}, 1002, 2},
      {"a tap on the chosen word reports nothing", {a, b}, false, {{Step::TapLeft}, {Step::TapRight}, {Step::TapRight}},
       "A", "B", false, {"1002:1002|B|extra"}, 1002, 2},
      {"repeated selections report every time", {a, b}, false,
       {{Step::Select, 0}, {Step::Select, 0}, {Step::Select, 7}, {Step::Select, -1}}, "A", "B", false,
       {"1001:1001|A", "1001:1001|A", "1002:1002|B|extra", "1002:1002|B|extra"}, 1002, 2},
      {"one usable item: the right word is the default and reports nothing", {"", "3", a, "7"}, false,
       {{Step::TapRight}}, "A", "OFF", false, {}, -1, 1},
      {"a third item is ignored", {a, b, "1003|C"}, false, {{Step::TapRight}}, "A", "B", false,
       {"1002:1002|B|extra"}, 1002, 2},
      {"items before the first frame show when the segment is made", {a, b}, true, {{Step::TapRight}}, "A", "B",
       false, {"1002:1002|B|extra"}, 1002, 2},
      {"no usable item hides the segment", {"x", ""}, false, {{Step::Select, 0}}, "ON", "OFF", true, {}, -1, 0},
      {"no usable item before the first frame hides it too", {}, true, {}, "ON", "OFF", true, {}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto view = platform::View::create<qmxUINewTitleView>();
    view->setPDelegate(screen);
    window->addSubview(view);
    if (c.beforeFrame) view->setSegControlItems(c.items);
    view->setFrame(Rect(0, 0, 320, 64));
    if (!c.beforeFrame) view->setSegControlItems(c.items);
    // The screen is shared by the cases, and the log is cleared after the items are set, so only
    // reports caused by the steps are compared.
    screen->log.clear();
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::TapRight: tapWord(*view, true); break;
        case Step::TapLeft: tapWord(*view, false); break;
        case Step::Select: view->setSelectSegmentIndex(s.index); break;
      }
    }
    ASSERT_NE(view->pSwitch(), nullptr);
    EXPECT_EQ(view->pSwitch()->lblOn()->text(), c.left);
    EXPECT_EQ(view->pSwitch()->lblOff()->text(), c.right);
    EXPECT_EQ(view->pSwitch()->isHidden(), c.hidden);
    EXPECT_EQ(screen->log, c.wantReports);
    EXPECT_EQ(view->getFunctionIDInSegControl(), c.wantFunction);
    ASSERT_TRUE(view->aySegItem());
    EXPECT_EQ(view->aySegItem()->size(), c.wantStored);
    // The next case puts its bar at the same place in the window, so this one is taken out first.
    view->removeFromSuperview();
  }
}

TEST_F(qmxUINewTitleViewTest, LaysOutButtonsAndTheSegmentBelowTheStatusBar) {
  struct Case {
    const char* why;
    const char* version;
    double width;
    platform::Size leftImage;  // 0 x 0: none
    platform::Size rightImage;
    Rect left;
    Rect right;
    Rect segment;
  };
  // The right button ends 5 short of the bar's width: 320 - 5 - 45 = 270. Buttons are centred in
  // the height below the status bar, so one 40 high starts at 20 + (44 - 40) / 2 = 22. The segment
  // begins 5 inside the left button and ends where the right one starts: 45 - 5 = 40 and 270 - 40
  // = 230. In a bar 80 wide that would be 30 - 40 = -10, which is held at 0.
  const Case cases[] = {
      {"default buttons under a status bar", "9.0", 320, {}, {}, Rect(0, 20, 45, 44), Rect(270, 20, 45, 44),
       Rect(40, 20, 230, 44)},
      {"before version 7 nothing is kept free", "6.1", 320, {}, {}, Rect(0, 10, 45, 44), Rect(270, 10, 45, 44),
       Rect(40, 0, 230, 64)},
      {"a left image sizes both buttons", "9.0", 320, {60, 40}, {}, Rect(0, 22, 60, 40), Rect(255, 22, 60, 40),
       Rect(55, 20, 200, 44)},
      {"each button its own image", "9.0", 320, {60, 40}, {30, 30}, Rect(0, 22, 60, 40), Rect(285, 27, 30, 30),
       Rect(55, 20, 230, 44)},
      {"a bar narrower than its buttons", "9.0", 80, {}, {}, Rect(0, 20, 45, 44), Rect(30, 20, 45, 44),
       Rect(40, 20, 0, 44)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment env;
    env.systemVersion = c.version;
    // Replaces the fixture's environment until the end of this pass. It has to be in force before
    // the frame is set, because the version decides whether the top 20 points are kept free.
    platform::Environment::Scope scope(env);
    auto view = platform::View::create<qmxUINewTitleView>();
    if (c.leftImage.width > 0) {
      auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
      button->setBackgroundImage(platform::Image::withColor(platform::Color::red(), c.leftImage),
                                 platform::ControlState::Normal);
      view->setPLeftBtn(button);
    }
    if (c.rightImage.width > 0) {
      auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
      button->setBackgroundImage(platform::Image::withColor(platform::Color::red(), c.rightImage),
                                 platform::ControlState::Normal);
      view->setPRightBtn(button);
    }
    view->setFrame(Rect(0, 0, c.width, 64));
    EXPECT_EQ(view->pLeftBtn()->frame(), c.left);
    EXPECT_EQ(view->pRightBtn()->frame(), c.right);
    EXPECT_EQ(view->pSwitch()->frame(), c.segment);
    EXPECT_EQ(view->pLeftBtn()->superview() == view, c.leftImage.width == 0) << "a host's button is only placed";
    EXPECT_EQ(view->pSwitch()->lblOn()->frame().minX(), 0);
  }
}

TEST_F(qmxUINewTitleViewTest, TheBarMakesItsPartsOnceAndIgnoresAnEmptyFrame) {
  auto view = bar();
  const auto segment = view->pSwitch();
  const auto left = view->pLeftBtn();
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->textColor(), colorWithRGBULong(0xFAFAFA));
  EXPECT_EQ(segment->sliderTextColor(), colorWithRGBULong(0xF3B2B2));
  EXPECT_EQ(segment->superview(), view);
  view->setFrame(Rect(0, 0, 0, 0));
  // A height of 0 is enough for the whole frame to be refused, the new origin included.
  view->setFrame(Rect(5, 5, 200, 0));
  EXPECT_EQ(view->frame(), Rect(0, 0, 320, 64)) << "an empty frame changes nothing";
  view->setFrame(Rect(0, 0, 480, 64));
  EXPECT_EQ(view->pSwitch(), segment);
  EXPECT_EQ(view->pLeftBtn(), left);
  // The three are the two buttons and the segment; more would mean that a change of frame had made
  // a part again.
  EXPECT_EQ(view->subviews().size(), 3u);
  EXPECT_EQ(view->pRightBtn()->frame(), Rect(430, 20, 45, 44));

  // Nobody listening, or a listener that does not take the report: nothing happens.
  auto quiet = bar();
  // The screen is still the listener at this point, so the empty log at the end also shows that
  // setting items reports nothing by itself.
  quiet->setSegControlItems({"1|A", "2|B"});
  quiet->setPDelegate(std::make_shared<platform::Object>());
  quiet->setSelectSegmentIndex(1);
  quiet->setPDelegate(std::weak_ptr<platform::Object>());
  quiet->setSelectSegmentIndex(0);
  EXPECT_TRUE(screen->log.empty());
}

TEST_F(qmxUINewTitleViewTest, AHostsSegmentIsOnlyPlaced) {
  auto view = platform::View::create<qmxUINewTitleView>();
  view->setPDelegate(screen);
  auto own = platform::View::create<qmxUISegment>(Rect(0, 0, 100, 30));
  // The segment is handed over before the first frame; after it the bar would already have made
  // its own.
  view->setPSwitch(own);
  view->setFrame(Rect(0, 0, 320, 64));
  EXPECT_EQ(own->frame(), Rect(40, 20, 230, 44));
  EXPECT_EQ(own->superview(), nullptr);
  EXPECT_EQ(own->textColor(), platform::Color::whiteColor()) << "not coloured by the bar";
  view->setSegControlItems({"1|A", "2|B"});
  EXPECT_EQ(own->lblOn()->text(), "A");
  // On means the right word, hence function 2 from "2|B". The bar reads the segment's state when
  // asked, so it knows the choice without having been told of the change.
  own->setOn(true);
  EXPECT_TRUE(screen->log.empty()) << "the bar does not listen to a segment it did not make";
  EXPECT_EQ(view->getFunctionIDInSegControl(), 2);
}

TEST_F(qmxUINewTitleViewTest, ChangeSegmentFontCentresEveryLabelInTheTree) {
  auto view = bar();
  auto extra = platform::View::create<platform::Label>(Rect(0, 0, 10, 10));
  auto holder = platform::View::create(Rect(0, 0, 20, 20));
  holder->addSubview(extra);
  view->addSubview(holder);
  // The call goes down through all levels below the view, so it also restyles a label inside a
  // holder that has nothing to do with the segment.
  qmxUINewTitleView::ChangeSegmentFont(*view);
  for (const auto& label : {view->pSwitch()->lblOn(), view->pSwitch()->lblOff(), extra}) {
    EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(label->font(), platform::Font::named(g_nsFontName.get(), 12));
  }
}

}  // namespace
