/*
 * Drives the tab view through taps in a window and direct calls, and checks what its host can see:
 * hosted views, indexes, frames, data requests and delegate reports. Results are read from the tab
 * view itself, from counters filled by the hosted views' OnRequestData, and from the delegate's
 * list of reports. expectConsistent states what must hold whenever the tab view is at rest. Where
 * a test needs the outcome of a change, it steps the manual clock first so that the change has
 * settled.
 */
#include "Vantel/widgets/qmxTabView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxViewPrivate.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"

// A host's trade view: the tab view knows it only by its class name and the message
// type it answers for.
class qmxBaseTradeView : public platform::View {
 public:
  QMX_VIEW(qmxBaseTradeView, platform::View)

 protected:
  qmxBaseTradeView() = default;
};

namespace {

using platform::Rect;
using platform::View;

// Writes down every report with the tab that GetActiveTabView names, as a host finds the
// tab concerned: "close:<tab>" and "switch:<tab>". `events`, when set, gets them too.
class RecordingDelegate : public qmxTabViewDelegate {
 public:
  // A switch report carries no view, so a host has to ask GetActiveTabView which tab it concerns;
  // that is why the note takes the name from there.
  void qmxTabView_didSwitchItem(qmxTabView& tabView, const std::shared_ptr<View>& item) override {
    EXPECT_EQ(item, nullptr);
    note("switch:" + nameOf(tabView.GetActiveTabView()));
  }
  void qmxTabView_didCloseItem(qmxTabView& tabView, const std::shared_ptr<View>& item) override {
    // For the length of this call the closing tab counts as the active one, even when another tab
    // was showing: closing tab 0 while tab 2 is active still notes tab 0. The tab must also still
    // be in the list, so that a host can look up its index.
    const auto found = tabView.GetActiveTabView();
    EXPECT_EQ(found, item) << "the closing tab is the one the delegate finds";
    EXPECT_GE(tabView.GetViewIndex(found), 0) << "still hosted while the delegate hears of it";
    note("close:" + nameOf(found));
    if (onClose) onClose(tabView, item);
  }
  static std::string nameOf(const std::shared_ptr<View>& view) {
    return view ? getQmxName(*view).value_or("?") : std::string("nil");
  }
  void note(const std::string& what) {
    reports.push_back(what);
    if (events) events->push_back(what);
  }
  std::vector<std::string> reports;
  // Not owned. Set only around a single close, to weave the reports in with the data requests of
  // the fixture's events_.
  std::vector<std::string>* events = nullptr;
  std::function<void(qmxTabView&, const std::shared_ptr<View>&)> onClose;
};

class qmxTabViewTest : public ::testing::Test {
 protected:
  // Also called by hand, after TearDown, by the tests that run a table of cases, so it has to
  // build the window and the tab view anew each time. The delegate and the counters live on, and
  // the caller clears what it compares.
  void SetUp() override {
    // Images of the sizes the artwork has, so the gradients get their height.
    for (const auto& [name, size] : std::map<std::string, platform::Size>{{"filetab-bg", {4, 33}},
                                                                           {"filetab-gradient-left", {45, 33}},
                                                                           {"filetab-gradient-right", {45, 33}},
                                                                           {"close-on", {28, 28}},
                                                                           {"close-off", {27, 27}}}) {
      // Written at scale 2 under an @2x name, so the image loaded by its plain name measures the
      // listed size in points, and the two close images can be told apart as 28 and 27.
      const auto png = platform::Image::withColor(platform::Color::gray(), size, 2)->pngData();
      app_.writeBundleFile("image/" + name + "@2x.png", std::string(png.begin(), png.end()));
    }
    // Names looked up by an earlier test may be cached; the cache is emptied so that they resolve
    // to the files just written.
    platform::Image::clearNamedCache();
    window_ = View::create<platform::Window>(Rect(0, 0, 320, 480));
    window_->makeKeyAndVisible();
    tabs_ = View::create<qmxTabView>(Rect(0, 0, 320, 480));
    window_->addSubview(tabs_);
    tabs_->setQmxdelegate(delegate_);
  }
  void TearDown() override { platform::Application::shared()->removeAllWindows(); }

  // A hosted view that counts its data requests.
  std::shared_ptr<View> host(const std::string& name) {
    auto view = View::create(Rect(0, 0, 100, 100));
    platform::MethodRegistry::shared().addMethod(*view, "OnRequestData", [this, name](platform::Object&, const std::any&, const std::any&) {
      ++requests_[name];
      events_.push_back("data:" + name);
      return std::any();
    });
    hosted_[name] = view;
    return view;
  }
  std::shared_ptr<View> container(size_t i) const { return tabs_->ayButtonViews().at(i); }
  platform::Point centreInWindow(const View& view) const {
    return view.convertPointTo({view.bounds().midX(), view.bounds().midY()}, nullptr);
  }
  // Subview 1 is the title button and 0 the close button. Tapping through the window at the
  // button's centre includes hit testing, so a covered or misplaced button fails too.
  void tapTitle(size_t i) { window_->tap(centreInWindow(*container(i)->subviews().at(1))); }
  void tapClose(size_t i) { window_->tap(centreInWindow(*container(i)->subviews().at(0))); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& view : tabs_->ayTabViews()) out.push_back(getQmxName(*view).value_or("?"));
    return out;
  }
  // The content area holds the active tab's view alone, fully shown; every tab carries
  // its index on its view, container and buttons.
  void expectConsistent() const {
    const auto& views = tabs_->ayTabViews();
    ASSERT_EQ(views.size(), tabs_->ayButtonViews().size());
    for (size_t i = 0; i < views.size(); ++i) {
      SCOPED_TRACE(i);
      // The index is stored on the view, the container and both buttons, so closing a tab has to
      // renumber the tabs behind it in four places.
      EXPECT_EQ(getQmxIndex(*views[i]), static_cast<int64_t>(i));
      EXPECT_EQ(getQmxIndex(*container(i)), static_cast<int64_t>(i));
      EXPECT_EQ(getQmxIndex(*container(i)->subviews().at(0)), static_cast<int64_t>(i));
      EXPECT_EQ(getQmxIndex(*container(i)->subviews().at(1)), static_cast<int64_t>(i));
    }
    const auto& shown = tabs_->tabbedView()->subviews();
    if (views.empty()) {
      EXPECT_EQ(tabs_->GetActiveTabView(), nullptr);
      EXPECT_TRUE(shown.empty());
      return;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], tabs_->GetActiveTabView());
    EXPECT_DOUBLE_EQ(shown[0]->alpha(), 1);
    EXPECT_EQ(tabs_->nActiveViewIndex(), tabs_->nActiveBarIndex());
    // The scrollable width ends exactly at the last tab's right edge: 273 for tabs of 57, 57 and
    // 69 with gaps of 45.
    EXPECT_DOUBLE_EQ(tabs_->tabbedBar()->contentSize().width, container(views.size() - 1)->frame().maxX());
  }

  // The order of these members matters: the bundle, environment, text measurer and clock are in
  // place before any view is made, and since members are destroyed in reverse, they outlast the
  // window, the tab view and the hosted views.
  testsupport::TempAppBundle app_;
  platform::Environment::Scope env_{platform::Environment{}};
  // Each character is half its point size wide: a two-character title at 12 is 12 wide.
  platform::TextMeasurer::Scope measurer_{std::make_shared<platform::FixedTextMeasurer>(0.5, 1.0)};
  testsupport::ManualClock clock_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<qmxTabView> tabs_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::map<std::string, std::shared_ptr<View>> hosted_;
  std::map<std::string, int> requests_;
  std::vector<std::string> events_;  // data requests and reports, in order
};

TEST_F(qmxTabViewTest, SequencesOfAddingTappingAndClosing) {
  // AddAgain hands in a view that already has a tab. Tap and Close work on the tab that has the
  // index at that step, after earlier closes have moved the rest.
  enum class Op { Add, AddAgain, Tap, Close, RemoveAll };
  struct Step {
    Op op;
    std::string name = {};  // Add, AddAgain
    size_t index = 0;       // Tap, Close
  };
  struct Case {
    const char* why;
    std::vector<Step> steps;
    std::vector<std::string> names;
    int64_t active;
    std::vector<Rect> frames;
    // Adding a tab counts as well: in the case that closes a tab after the active one, 买入 is asked
    // when added, on the tap and once more after the close, which makes 3.
    std::map<std::string, int> requests;
    std::vector<std::string> reports;
  };
  const Step add1{Op::Add, "买入"}, add2{Op::Add, "卖出"}, add3{Op::Add, "委托查询"};
  // A tab is 45 wider than its title, and the next one starts 45 after its end. Two characters at
  // 6 give 12 + 45 = 57, the second tab starts at 57 + 45 = 102, the third at 102 + 57 + 45 = 204
  // and is 24 + 45 = 69 wide.
  const Rect t0(0, 0, 57, 28), t1(102, 0, 57, 28), t2(204, 0, 69, 28);
  // Closing a tab lays the rest out again from 0, and the expected height is then 29; tabs that
  // were merely added have 28. Removing all works from the end, so an earlier active tab is shown
  // and asked again after each close but its own: 买入 reaches 1 + 1 + 2 = 4 requests.
  const Case cases[] = {
      {"three new tabs, the last active, no report", {add1, add2, add3}, {"买入", "卖出", "委托查询"}, 2, {t0, t1, t2},
       {{"买入", 1}, {"卖出", 1}, {"委托查询", 1}}, {}},
      {"adding a hosted inactive view activates it", {add1, add2, add3, {Op::AddAgain, "买入"}},
       {"买入", "卖出", "委托查询"}, 0, {t0, t1, t2}, {{"买入", 2}, {"卖出", 1}, {"委托查询", 1}}, {"switch:买入"}},
      {"adding the active view again only reports", {add1, add2, {Op::AddAgain, "卖出"}}, {"买入", "卖出"}, 1,
       {t0, t1}, {{"买入", 1}, {"卖出", 1}}, {"switch:卖出"}},
      {"tapping an inactive title", {add1, add2, add3, {Op::Tap, "", 0}}, {"买入", "卖出", "委托查询"}, 0,
       {t0, t1, t2}, {{"买入", 2}, {"卖出", 1}, {"委托查询", 1}}, {"switch:买入"}},
      {"tapping the active title asks for no data", {add1, add2, {Op::Tap, "", 1}}, {"买入", "卖出"}, 1, {t0, t1},
       {{"买入", 1}, {"卖出", 1}}, {"switch:卖出"}},
      {"closing the active last tab shows the one before once", {add1, add2, add3, {Op::Close, "", 2}},
       {"买入", "卖出"}, 1, {Rect(0, 0, 57, 29), Rect(102, 0, 57, 29)}, {{"买入", 1}, {"卖出", 2}, {"委托查询", 1}},
       {"close:委托查询", "switch:卖出"}},
      {"closing the active first tab shows the next once", {add1, add2, add3, {Op::Tap, "", 0}, {Op::Close, "", 0}},
       {"卖出", "委托查询"}, 0, {Rect(0, 0, 57, 29), Rect(102, 0, 69, 29)}, {{"买入", 2}, {"卖出", 2}, {"委托查询", 1}},
       {"switch:买入", "close:买入", "switch:卖出"}},
      {"closing a tab before the active one shows the active view again", {add1, add2, add3, {Op::Close, "", 0}},
       {"卖出", "委托查询"}, 1, {Rect(0, 0, 57, 29), Rect(102, 0, 69, 29)}, {{"买入", 1}, {"卖出", 1}, {"委托查询", 2}},
       {"close:买入", "switch:委托查询"}},
      {"closing a tab after the active one", {add1, add2, add3, {Op::Tap, "", 0}, {Op::Close, "", 1}},
       {"买入", "委托查询"}, 0, {Rect(0, 0, 57, 29), Rect(102, 0, 69, 29)}, {{"买入", 3}, {"卖出", 1}, {"委托查询", 1}},
       {"switch:买入", "close:卖出", "switch:买入"}},
      {"closing the only tab reports the close alone", {add1, {Op::Close, "", 0}}, {}, 0, {}, {{"买入", 1}},
       {"close:买入"}},
      {"removing all closes the last tab each time, as its close button would", {add1, add2, add3, {Op::RemoveAll, ""}},
       {}, 0, {}, {{"买入", 2}, {"卖出", 2}, {"委托查询", 1}},
       {"close:委托查询", "switch:卖出", "close:卖出", "switch:买入", "close:买入"}},
      {"removing all with an earlier tab active", {add1, add2, add3, {Op::Tap, "", 0}, {Op::RemoveAll, ""}}, {}, 0, {},
       {{"买入", 4}, {"卖出", 1}, {"委托查询", 1}},
       {"switch:买入", "close:委托查询", "switch:买入", "close:卖出", "switch:买入", "close:买入"}},
      {"a tab added after all closed is the first again", {add1, add2, {Op::RemoveAll, ""}, {Op::Add, "委托查询"}},
       {"委托查询"}, 0, {Rect(0, 0, 69, 28)}, {{"买入", 2}, {"卖出", 1}, {"委托查询", 1}},
       {"close:卖出", "switch:买入", "close:买入"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (&c != &cases[0]) {
      TearDown();
      hosted_.clear();
      requests_.clear();
      delegate_->reports.clear();
      SetUp();
    }
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Op::Add: tabs_->AddViewToTab(host(step.name), step.name); break;
        // The tab must keep the name it got first, as the expected names show, so the one passed
        // here has no effect.
        case Op::AddAgain: tabs_->AddViewToTab(hosted_.at(step.name), "ignored"); break;
        case Op::Tap: tapTitle(step.index); break;
        case Op::Close: tapClose(step.index); break;
        case Op::RemoveAll: tabs_->RemoveAllViews(); break;
      }
      clock_.advance(1);
    }
    EXPECT_EQ(tabs_->tabCount(), c.names.size());
    EXPECT_EQ(names(), c.names);
    EXPECT_EQ(tabs_->nActiveBarIndex(), c.active);
    std::vector<Rect> frames;
    for (const auto& box : tabs_->ayButtonViews()) frames.push_back(box->frame());
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(requests_, c.requests);
    EXPECT_EQ(delegate_->reports, c.reports);
    expectConsistent();
    const bool gradients = !c.names.empty();
    EXPECT_EQ(tabs_->leftCanc() && !tabs_->leftCanc()->isHidden(), gradients);
    EXPECT_EQ(tabs_->rightCanc() && !tabs_->rightCanc()->isHidden(), gradients);
  }
}

// What the host sees of one close, data requests included: the close report first, while
// the tab is still there; then the view that will be active is shown and reloads once;
// then the switch report.
TEST_F(qmxTabViewTest, AClosePassesThroughItsStepsInOrder) {
  struct Case {
    const char* why;
    size_t active;  // tapped before the close
    size_t close;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"an inactive tab", 2, 0, {"close:买入", "data:委托查询", "switch:委托查询"}},
      {"the active last tab", 2, 2, {"close:委托查询", "data:卖出", "switch:卖出"}},
      {"the active first tab", 0, 0, {"close:买入", "data:卖出", "switch:卖出"}},
      {"the active middle tab", 1, 1, {"close:卖出", "data:买入", "switch:买入"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    for (const char* name : {"买入", "卖出", "委托查询"}) tabs_->AddViewToTab(host(name), name);
    if (c.active != 2) tapTitle(c.active);
    clock_.advance(1);
    // Drops the requests from adding and tapping, then points the delegate at the same list, so
    // that the requests and reports of this one close end up in a single order.
    events_.clear();
    delegate_->events = &events_;
    tapClose(c.close);
    delegate_->events = nullptr;
    EXPECT_EQ(events_, c.events);
    expectConsistent();
  }
}

TEST_F(qmxTabViewTest, RemovingAllLetsTheDelegateFindEachClosingTab) {
  for (const char* name : {"买入", "卖出", "委托查询"}) tabs_->AddViewToTab(host(name), name);
  // The middle tab is active, yet the closes must run 2, 1, 0 from the end, each with its own tab
  // as the active one during the report.
  tapTitle(1);
  std::vector<int> indexes;
  delegate_->onClose = [&](qmxTabView& tabView, const std::shared_ptr<View>&) {
    indexes.push_back(tabView.GetViewIndex(tabView.GetActiveTabView()));
  };
  tabs_->RemoveAllViews();
  EXPECT_EQ(indexes, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(tabs_->GetActiveTabView(), nullptr);
  expectConsistent();
}

TEST_F(qmxTabViewTest, UnnamedTabsAreNumberedWhenAddedAndKeepTheirNames) {
  tabs_->AddViewToTab(nullptr, "忽略");
  EXPECT_EQ(tabs_->tabCount(), 0u);
  // An empty name becomes 标签 followed by the number of tabs already there: 0, 1, 2. The number is
  // part of the name from then on, so removing the first tab leaves 标签1 and 标签2 as they were.
  for (int i = 0; i < 3; ++i) tabs_->AddViewToTab(host("v" + std::to_string(i)), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"标签0", "标签1", "标签2"}));
  EXPECT_DOUBLE_EQ(container(0)->frame().width(), 45 + 18);  // "标签0": three characters at 6
  tabs_->RemoveViewAtIndex(0);
  EXPECT_EQ(names(), (std::vector<std::string>{"标签1", "标签2"}));
  expectConsistent();
  const auto title = std::dynamic_pointer_cast<platform::Button>(container(0)->subviews().at(1));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->titleForState(platform::ControlState::Normal), "标签1");
  // Of the tab's 63 points the title takes 34 from x 23 and the close button 28 from 0, so they
  // overlap between 23 and 28. Their centres, 40 and 14, lie clear of that strip, and those are
  // the points the tap helpers use.
  EXPECT_EQ(title->frame(), Rect(23, 1, 16 + 18, 28));
  EXPECT_EQ(container(0)->subviews().at(0)->frame(), Rect(0, 1, 28, 28));
}

TEST_F(qmxTabViewTest, ActiveTabHasTheActiveStyleAndTheGradientsFrameIt) {
  tabs_->AddViewToTab(host("买入"), "买入");
  tabs_->AddViewToTab(host("卖出"), "卖出");
  tabs_->AddViewToTab(host("委托查询"), "委托查询");
  tapTitle(1);
  // The two close images differ in size only.
  const platform::Size on{28, 28};
  const platform::Size off{27, 27};
  const auto sizeOf = [](const std::shared_ptr<const platform::Image>& image) {
    return image ? image->size() : platform::Size{-1, -1};
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const bool active = i == 1;
    auto close = std::dynamic_pointer_cast<platform::Button>(container(i)->subviews().at(0));
    auto title = std::dynamic_pointer_cast<platform::Button>(container(i)->subviews().at(1));
    EXPECT_EQ(sizeOf(close->backgroundImageForState(platform::ControlState::Normal)), active ? on : off);
    EXPECT_EQ(sizeOf(close->backgroundImageForState(platform::ControlState::Highlighted)), active ? off : on);
    EXPECT_EQ(sizeOf(close->backgroundImageForState(platform::ControlState::Selected)), active ? off : on);
    EXPECT_EQ(title->titleColorForState(platform::ControlState::Normal), platform::Color::whiteColor());
    EXPECT_EQ(title->titleLabel()->shadowColor(), active ? platform::Color::white(1, 0.55) : platform::Color::white(0, 0.5));
    EXPECT_EQ(title->titleLabel()->shadowOffset(), (platform::Size{0, 1}));
  }
  // Left gradient up to the active tab's left edge, right one from its right edge.
  EXPECT_EQ(tabs_->leftCanc()->frame(), Rect(-2048, 0, 102 + 2048, 33));
  // The right one begins at 102 + 57 = 159. Its width, 2048 + 273 - 320 = 2001, combines the
  // content width of 273 and the strip's 320, so it reaches to 2160, far past both.
  EXPECT_EQ(tabs_->rightCanc()->frame(), Rect(159, 0, 2048 + 273 - 320, 33));
  EXPECT_TRUE(tabs_->leftCanc()->image()->isStretchable());
  EXPECT_EQ(tabs_->leftCanc()->image()->leftCapWidth(), -44);
  EXPECT_EQ(tabs_->rightCanc()->image()->leftCapWidth(), 44);
  // Behind the tabs.
  const auto& strip = tabs_->tabbedBar()->subviews();
  // Position among the subviews is drawing order: a lower index lies further back. A gradient that
  // is absent gets the size of the list and so fails the checks below.
  const auto at = [&](const std::shared_ptr<View>& v) { return std::find(strip.begin(), strip.end(), v) - strip.begin(); };
  EXPECT_LT(at(tabs_->leftCanc()), at(container(0)));
  EXPECT_LT(at(tabs_->rightCanc()), at(container(0)));
  // The strip's shadow lies over the content and under the strip.
  const auto& layer = tabs_->shadowView()->layer();
  EXPECT_DOUBLE_EQ(layer.shadowOpacity(), 0.5);
  EXPECT_DOUBLE_EQ(layer.shadowRadius(), 6);
  EXPECT_EQ(layer.shadowPath(), Rect(0, 0, 1024, 33));
  EXPECT_EQ(tabs_->subviews(), (std::vector<std::shared_ptr<View>>{tabs_->tabbedView(), tabs_->shadowView(), tabs_->tabbedBar()}));
  EXPECT_EQ(tabs_->tabbedView()->frame(), Rect(0, 33, 320, 480 - 33));
}

TEST_F(qmxTabViewTest, StripScrollsToShowTheActiveTab) {
  for (int i = 0; i < 4; ++i) tabs_->AddViewToTab(host("t" + std::to_string(i)), "委托查询" + std::to_string(i));
  // Tabs of 75 points, 45 apart: the last ends at 435, beyond the 320 of the strip.
  EXPECT_DOUBLE_EQ(tabs_->tabbedBar()->contentOffset().x, 435 - 320);
  tabs_->setActiveBarIndex(2);  // in sight: no scrolling
  EXPECT_DOUBLE_EQ(tabs_->tabbedBar()->contentOffset().x, 435 - 320);
  tabs_->setActiveBarIndex(0);  // scrolled out to the left
  EXPECT_DOUBLE_EQ(tabs_->tabbedBar()->contentOffset().x, 0);
  // Tab 3 spans 360 to 435; from offset 0 the strip moves just far enough to bring its right edge
  // into view, which is 115 again.
  tabs_->setActiveBarIndex(3);  // out to the right
  EXPECT_DOUBLE_EQ(tabs_->tabbedBar()->contentOffset().x, 435 - 320);
}

TEST_F(qmxTabViewTest, FindsATradeViewByMessageTypeOnly) {
  auto makeTrade = [&](const std::string& name, int64_t type) {
    auto view = View::create<qmxBaseTradeView>(Rect(0, 0, 10, 10));
    platform::MethodRegistry::shared().addMethod(*view, "isEqualMsgType:", [type](platform::Object&, const std::any& a, const std::any&) {
      return std::any(platform::Value(platform::anyValue(a).intValue() == type));
    });
    platform::MethodRegistry::shared().addMethod(*view, "OnRequestData", [this, name](platform::Object&, const std::any&, const std::any&) {
      ++requests_[name];
      events_.push_back("data:" + name);
      return std::any();
    });
    return view;
  };
  // A plain view that claims every type is no trade view.
  auto impostor = host("impostor");
  // This view sits at index 0, before the real trade views, and says yes to each type. If the
  // method alone decided, type 9 would be found and type 7 would activate this tab.
  platform::MethodRegistry::shared().addMethod(*impostor, "isEqualMsgType:", [](platform::Object&, const std::any&, const std::any&) {
    return std::any(platform::Value(true));
  });
  EXPECT_FALSE(tabs_->IsExistType(7));
  tabs_->AddViewToTab(impostor, "impostor");
  tabs_->AddViewToTab(makeTrade("买入", 7), "买入");
  tabs_->AddViewToTab(makeTrade("卖出", 8), "卖出");
  requests_.clear();

  EXPECT_FALSE(tabs_->IsExistType(9));
  EXPECT_TRUE(delegate_->reports.empty());
  EXPECT_EQ(tabs_->nActiveBarIndex(), 2);

  EXPECT_TRUE(tabs_->IsExistType(7));
  EXPECT_EQ(tabs_->nActiveBarIndex(), 1);
  EXPECT_EQ(requests_, (std::map<std::string, int>{{"买入", 1}}));
  EXPECT_EQ(delegate_->reports, (std::vector<std::string>{"switch:买入"}));

  EXPECT_TRUE(tabs_->IsExistType(7));  // already active: reported, no new data request
  EXPECT_EQ(requests_, (std::map<std::string, int>{{"买入", 1}}));
  EXPECT_EQ(delegate_->reports, (std::vector<std::string>{"switch:买入", "switch:买入"}));
  expectConsistent();
}

TEST_F(qmxTabViewTest, IndexesOutsideTheTabsAreIgnored) {
  // With no tab: nothing to show, nothing to mark, nothing to close.
  tabs_->setActiveViewIndex(0);
  tabs_->setActiveViewIndex(-1);
  tabs_->setActiveBarIndex(0);
  tabs_->RemoveViewAtIndex(0);
  tabs_->RemoveAllViews();
  EXPECT_TRUE(tabs_->tabbedView()->subviews().empty());
  EXPECT_TRUE(delegate_->reports.empty());

  tabs_->AddViewToTab(host("买入"), "买入");
  tabs_->AddViewToTab(host("卖出"), "卖出");
  // With two tabs only 0 and 1 are valid. Marking and removing ignore an index outside them, while
  // setActiveViewIndex, called below, takes one past the end as the last tab: 5 becomes 1.
  for (int64_t bad : {int64_t{2}, int64_t{-1}, int64_t{100}}) {
    SCOPED_TRACE(bad);
    tabs_->setActiveBarIndex(bad);
    tabs_->RemoveViewAtIndex(bad);
    EXPECT_EQ(tabs_->nActiveBarIndex(), 1);
    EXPECT_EQ(tabs_->tabCount(), 2u);
  }
  // Past the end means the last tab.
  tabs_->setActiveViewIndex(5);
  EXPECT_EQ(tabs_->nActiveViewIndex(), 1);
  EXPECT_TRUE(delegate_->reports.empty());
  expectConsistent();
}

TEST_F(qmxTabViewTest, ShowingTheViewAlreadyShownKeepsIt) {
  tabs_->AddViewToTab(host("买入"), "买入");
  tabs_->AddViewToTab(host("卖出"), "卖出");
  // Tab 1 is already showing, as the last one added. The outgoing and the incoming view are the
  // same here, so taking the old one out must not remove the view just put in.
  tabs_->setActiveViewIndex(1);
  clock_.advance(1);
  expectConsistent();
  EXPECT_EQ(hosted_["卖出"]->superview(), tabs_->tabbedView());
  EXPECT_EQ(requests_["卖出"], 2);  // asked for, so reloaded
}

TEST_F(qmxTabViewTest, ADelegateClosingTabsWhileToldOfACloseIsSafe) {
  tabs_->AddViewToTab(host("买入"), "买入");
  tabs_->AddViewToTab(host("卖出"), "卖出");
  tabs_->AddViewToTab(host("委托查询"), "委托查询");
  // Closing the first tab from inside the report of the last one's close.
  delegate_->onClose = [&](qmxTabView& tabView, const std::shared_ptr<View>&) {
    // Cleared first, so the nested close does not run this again and close a further tab.
    delegate_->onClose = nullptr;
    tabView.RemoveViewAtIndex(0);
  };
  // When the report returns, the closing tab has moved from index 2 to 1, so the outer close has
  // to go by where 委托查询 is now; the old index 2 no longer names a tab. 卖出 alone must be left.
  tapClose(2);
  EXPECT_EQ(names(), (std::vector<std::string>{"卖出"}));
  expectConsistent();
}

TEST_F(qmxTabViewTest, AGoneDelegateIsSkipped) {
  delegate_.reset();
  tabs_->AddViewToTab(host("买入"), "买入");
  tapClose(0);
  EXPECT_EQ(tabs_->tabCount(), 0u);
}

}  // namespace
