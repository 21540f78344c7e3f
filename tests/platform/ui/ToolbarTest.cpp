/*
 * Checks how a toolbar and a tab bar lay their items out and pass presses on. Toolbar items are
 * reached through the buttons that stand for them, which end in either a closure or a method
 * registered by name. The tab bar is given touches directly and reports a selection to its
 * delegate. Fixed metrics make title widths, and so item rectangles, exact.
 */
#include "platform/ui/Toolbar.h"

#include <gtest/gtest.h>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/TabBar.h"

namespace platform {
namespace {

// An otherwise empty object for the named method to be registered on.
class Target : public Object {
 public:
  QMX_OBJECT(Target, Object)
};

// Fixed metrics: at 15 points a title character is 7.5 wide.
class BarsTest : public ::testing::Test {
 protected:
  TextMeasurer::Scope fixed_{std::make_shared<FixedTextMeasurer>()};
};

TEST_F(BarsTest, ToolbarLaysItemsOutAndPressesThem) {
  auto bar = View::create<Toolbar>(Rect(0, 0, 320, 44));
  auto target = std::make_shared<Target>();
  int performed = 0;
  MethodRegistry::shared().addMethod(*target, "onMore:", [&](Object&, const std::any& sender, const std::any&) {
    // Counts only when a sender object arrives, so the total shows that the method ran and that it
    // was told who sent it.
    performed += anyObject(sender) != nullptr;
    return std::any();
  });
  auto left = BarButtonItem::withTitle("ab", BarButtonItemStyle::Plain);  // 15 + 20 wide
  int called = 0;
  left->setAction([&](BarButtonItem&) { ++called; });
  auto space = BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace);
  auto right = BarButtonItem::withTitle("more", BarButtonItemStyle::Done, target, "onMore:");  // 30 + 20
  bar->setItems({left, space, right});

  // The row keeps 10 points free at each end. The two titles take 35 + 50 = 85, which leaves the
  // flexible space 320 - 20 - 85 = 215 and starts the last item at 45 + 215 = 260.
  EXPECT_EQ(bar->rectForItem(*left), Rect(10, 0, 35, 44));
  EXPECT_EQ(bar->rectForItem(*space), Rect(45, 0, 320 - 20 - 85, 44));
  EXPECT_EQ(bar->rectForItem(*right), Rect(320 - 10 - 50, 0, 50, 44));
  // An item that is not in the bar has no place, which shows as a null rectangle rather than an
  // empty one at the origin.
  EXPECT_TRUE(bar->rectForItem(*BarButtonItem::withTitle("x", BarButtonItemStyle::Plain)).isNull());

  auto button = std::dynamic_pointer_cast<Button>(right->view());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->superview(), bar);
  // A press is played by sending the button's own event: "more" goes through the named method,
  // "ab" through its closure.
  button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  std::dynamic_pointer_cast<Button>(left->view())->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(called, 1);

  left->setEnabled(false);
  left->sendAction();
  EXPECT_EQ(called, 1) << "a disabled item does nothing";
  // Dropping an item must also take its button out of the bar.
  bar->setItems({});
  EXPECT_EQ(button->superview(), nullptr);
}

// A slot item as a command row makes it: a fixed space whose button sits where the item says.
class SlotItem : public BarButtonItem {
 public:
  QMX_OBJECT(SlotItem, BarButtonItem)
  static std::shared_ptr<SlotItem> make(const Rect& frame) {
    std::shared_ptr<SlotItem> item(new SlotItem());
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(frame);
    button->setTitleColor(Color::whiteColor(), ControlState::Normal);
    item->setCustomView(button);
    // The bar does not place this view, but the item's width still counts in the row, as the
    // position of an ordinary neighbour shows.
    item->setWidth(frame.width());
    return item;
  }
  bool placesCustomView() const override { return true; }
};

TEST_F(BarsTest, ToolbarKeepsTheFramesOfItemsThatPlaceTheirViews) {
  auto bar = View::create<Toolbar>(Rect(0, 0, 320, 44));
  auto first = SlotItem::make(Rect(15, 0, 45, 44));
  auto plain = BarButtonItem::withCustomView(View::create<Button>(Rect(0, 0, 40, 30)));
  auto last = SlotItem::make(Rect(260, 0, 45, 44));
  bar->setItems({first, plain, last});
  // Without a flexible space the row is centred: 45 + 40 + 45 = 130 in a bar of 300 starts at 85.
  // The ordinary view follows the first slot's 45 and lands at 130, while both slots stay where
  // their frames put them.
  bar->setFrame(Rect(0, 0, 300, 50));
  bar->layoutIfNeeded();

  EXPECT_EQ(first->view()->frame(), Rect(15, 0, 45, 44));
  EXPECT_EQ(last->view()->frame(), Rect(260, 0, 45, 44));
  EXPECT_EQ(bar->rectForItem(*last), Rect(260, 0, 45, 44));
  EXPECT_EQ(first->view()->superview(), bar);
  EXPECT_EQ(std::dynamic_pointer_cast<Button>(first->view())->titleColorForState(ControlState::Normal),
            Color::whiteColor())
      << "the toolbar's tint does not recolour a view it does not place";
  // An ordinary custom view is still placed in the row, after the space the first item takes.
  EXPECT_EQ(plain->view()->frame().minX(), (300 - 130) / 2.0 + 45);
  // The bar is now 50 high, but the custom view is not stretched to it.
  EXPECT_EQ(plain->view()->frame().height(), 30);
}

class Selections : public TabBarDelegate {
 public:
  void tabBar_didSelectItem(TabBar&, TabBarItem& item) override { tags.push_back(item.tag()); }
  std::vector<int64_t> tags;
};

TEST_F(BarsTest, TabBarSelectsTheTappedItemAndTellsItsDelegate) {
  auto bar = View::create<TabBar>(Rect(0, 0, 300, 49));
  auto a = TabBarItem::withTitle("行情", nullptr, 1);
  auto b = TabBarItem::withTitle("交易", nullptr, 2);
  auto c = TabBarItem::withTitle("资讯", nullptr, 3);
  c->setEnabled(false);
  bar->setItems({a, b, c});
  auto delegate = std::make_shared<Selections>();
  bar->setDelegate(delegate);
  // The width is shared equally: 300 / 3 = 100 each.
  EXPECT_EQ(bar->rectForItem(*b), Rect(100, 0, 100, 49));

  Touch touch;
  // The bar sits at the origin without a superview, so window points equal its own. 150 falls on
  // the second item, 250 on the disabled third.
  touch.windowLocation = {150, 20};
  bar->touchesEnded({touch});
  EXPECT_EQ(bar->selectedItem(), b);
  touch.windowLocation = {250, 20};
  bar->touchesEnded({touch});
  EXPECT_EQ(bar->selectedItem(), b) << "a disabled item is not selected";
  EXPECT_EQ(delegate->tags, std::vector<int64_t>{2});

  bar->setSelectedItem(a);  // from code: nobody is told
  EXPECT_EQ(delegate->tags.size(), 1u);
  // The selected item is missing from the new list, so the selection is cleared instead of
  // pointing at an item no longer shown.
  bar->setItems({b, c});
  EXPECT_EQ(bar->selectedItem(), nullptr);
}

}  // namespace
}  // namespace platform
