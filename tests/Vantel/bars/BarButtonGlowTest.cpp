// Which buttons of the bars glow while touched: every button a user presses to act glows,
// the invisible phone tap areas and the arrows drawn beside a phone title do not.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/bars/QMXUIBaseTitleView.h"
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"
#include "Vantel/bars/qmxUIBarButtonItem.h"
#include "Vantel/bars/qmxUINewTitleView.h"
#include "tests/Vantel/bars/TitleBarFixture.h"

namespace {

using platform::Button;
using platform::Rect;
using platform::View;
using Bar = QMXUIBaseTitleViewOld;

// The finders are lambdas written inside a class derived from this one, but they take a
// BarButtonGlowTest&. C++ does not let a derived class reach protected instance members through a
// reference to its base, hence the public using lines; the static helpers below can stay
// protected.
class BarButtonGlowTest : public barstest::TitleBarFixture {
 public:
  // The table's finders build their bars through these.
  using TitleBarFixture::bar;
  using TitleBarFixture::owner;
  using TitleBarFixture::window;

 protected:
  // The bar's direct subview of the tag that is not its left button.
  static std::shared_ptr<Button> taggedApart(Bar& bar, int64_t tag) {
    // A lookup by tag yields a single view, which could be the left button when both carry the
    // same tag. Walking the direct subviews lets the left button be passed over.
    for (const auto& sub : bar.subviews())
      if (sub->tag() == tag && sub != bar.firstBtn()) return std::dynamic_pointer_cast<Button>(sub);
    return nullptr;
  }
  static std::shared_ptr<Button> tagged(View& view, int64_t tag) {
    // The result is null both when no view has the tag and when the view found is not a Button.
    return std::dynamic_pointer_cast<Button>(view.viewWithTag(tag));
  }
};

TEST_F(BarButtonGlowTest, ButtonsThatActGlowWhenTouched) {
  struct Case {
    const char* component;
    const char* button;
    bool pad;
    std::function<std::shared_ptr<Button>(BarButtonGlowTest&)> find;
    bool glows;
  };
  // Builds a finder instead of a button, because the table is filled before any device is chosen.
  // The bar is made only when the loop runs the finder, with before handed on to bar() for extra
  // settings and pick choosing the button from the finished bar.
  const auto old = [](int type, std::function<std::shared_ptr<Button>(Bar&)> pick,
                      std::function<void(Bar&)> before = {}) {
    return [type, pick, before](BarButtonGlowTest& t) {
      // Read when the finder runs, so it reflects the current row's device: a tablet row gets a
      // bar 768 wide, a phone row 320.
      const bool pad = platform::Environment::current().isPad();
      auto b = t.bar(type, Rect(0, 0, pad ? 768 : 320, 64), before);
      // The returned shared_ptr owns a share of the button, so it stays valid after the local bar
      // pointer is gone.
      return pick(*b);
    };
  };
  const auto first = [](Bar& b) { return b.firstBtn(); };
  const auto fourth = [](Bar& b) { return b.fourthBtn(); };
  const auto configured = [](std::function<std::shared_ptr<Button>(QMXUIBaseTitleView&)> pick) {
    return [pick](BarButtonGlowTest& t) {
      auto b = View::create<QMXUIBaseTitleView>();
      b->setPDelegate(t.owner);
      // The delegate and the type string are set before the bar joins the window and gets its
      // frame, so any layout those steps cause already sees both.
      b->setNsType("10|01|00|02|00");
      t.window->addSubview(b);
      // Starts at 20 and is 44 high, so its lower edge is at 64, the same as for the other bars
      // here.
      b->setFrame(Rect(0, 20, 320, 44));
      return pick(*b);
    };
  };
  const auto switchBar = [](bool left) {
    return [left](BarButtonGlowTest& t) {
      auto b = View::create<qmxUINewTitleView>();
      t.window->addSubview(b);
      b->setFrame(Rect(0, 0, 320, 64));
      return left ? b->pLeftBtn() : b->pRightBtn();
    };
  };
  const auto stripRow = [](BarButtonGlowTest& t) {
    auto screen = View::create(Rect(0, 0, 320, 480));
    t.window->addSubview(screen);
    // The call returns nothing that is used here; the row is found afterwards through the strip's
    // tag inside screen. The number after the bar in each item is the button's tag, so 买入|1301 is
    // the button looked up as 1301.
    qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"买入|1301", "卖出|1302"}, t.owner,
                                                  "OnToolbarMenuClick:", screen.get());
    auto strip = screen->viewWithTag(qmxUIBarButtonItem::kStripTag);
    // Without a strip the finder gives null, which the loop reports as a failed row instead of
    // dereferencing it.
    return strip ? tagged(*strip, 1301) : nullptr;
  };
  // The same role can differ by device and layout: the arrow beside a phone title (0x10) stays
  // dark, while the tablet arrows (0x1010) glow. In the detail layout the edit button glows and
  // the full screen button does not. Those two rows call DealWithDetailTitle inside pick, so the
  // layout is applied to a bar that is already built.
  const Case cases[] = {
      {"title bar", "close", false, old(0x101, [](Bar& b) { return tagged(b, Bar::kTagClose); },
                                        [](Bar& b) { b.setBHasCloseBtn(true); }), true},
      {"title bar", "back", false, old(0x1, first), true},
      {"title bar", "logo", false, old(0x2, first), true},
      {"title bar", "edit", false, old(0x4, first), true},
      {"title bar", "market", false, old(0x8, first), true},
      {"title bar", "search", false, old(0x100, fourth), true},
      {"title bar", "add stock", false, old(0x200, fourth), true},
      {"title bar", "account", false, old(0x300, fourth), true},
      {"title bar", "settings", false, old(0x400, fourth), true},
      {"title bar", "functions", false, old(0x500, fourth), true},
      {"title bar", "right back", false, old(0x800, fourth), true},
      {"title bar", "previous arrow beside the title", false, old(0x10, [](Bar& b) { return tagged(b, Bar::kTagArrowLeft); }), false},
      {"title bar", "previous tap area", false, old(0x10, [](Bar& b) { return b.secondBtn(); }), false},
      {"tablet title bar", "back", true, old(0x1, first), true},
      {"tablet title bar", "edit", true, old(0x4, first), true},
      {"tablet title bar", "full screen", true, old(0x10000, [](Bar& b) { return b.fullBtn(); },
                                                    [](Bar& b) { b.setNLeftViewWidth(320); }), true},
      {"tablet title bar", "previous arrow", true, old(0x1010, [](Bar& b) { return b.secondBtn(); }), true},
      {"tablet title bar", "next arrow", true, old(0x1010, [](Bar& b) { return b.thirdBtn(); }), true},
      {"tablet detail layout", "edit 4374", true,
       old(0x104, [](Bar& b) { b.DealWithDetailTitle(Rect(0, 20, 768, 44)); return tagged(b, Bar::kTagEditButton); }), true},
      {"tablet detail layout", "full screen 4371", true,
       old(0x104, [](Bar& b) { b.DealWithDetailTitle(Rect(0, 20, 768, 44)); return taggedApart(b, Bar::kTagBack); }), false},
      {"configured bar", "left", false, configured([](QMXUIBaseTitleView& b) { return b.firstTitleBtn(); }), true},
      {"configured bar", "right", false, configured([](QMXUIBaseTitleView& b) { return b.secondTitleBtn(); }), true},
      {"configured bar", "previous", false, configured([](QMXUIBaseTitleView& b) { return b.preTitleBtn(); }), true},
      {"configured bar", "next", false, configured([](QMXUIBaseTitleView& b) { return b.nextTitleBtn(); }), true},
      {"configured bar", "previous hit area", false, configured([](QMXUIBaseTitleView& b) { return b.preHideBtn(); }), true},
      {"configured bar", "next hit area", false, configured([](QMXUIBaseTitleView& b) { return b.nextHideBtn(); }), true},
      {"switch bar", "left", false, switchBar(true), true},
      {"switch bar", "right", false, switchBar(false), true},
      {"trade row in its strip", "a command", false, stripRow, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.component) + ": " + c.button);
    // Must come before the finder runs, since the finder asks the environment whether it is on a
    // tablet. It is local to the loop body, so each row gets its own device.
    platform::Environment::Scope device(testsupport::device(c.pad));
    const auto button = c.find(*this);
    // Stops the whole test at the first missing button, because the next line dereferences it; a
    // wrong glow only marks its row as failed and the loop goes on.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->showsTouchWhenHighlighted(), c.glows);
  }
}

}  // namespace
