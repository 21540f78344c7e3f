#include "platform/ui/Toolbar.h"

#include <gtest/gtest.h>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/TabBar.h"

namespace platform {
namespace {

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
    performed += anyObject(sender) != nullptr;
    return std::any();
  });
  auto left = BarButtonItem::withTitle("ab", BarButtonItemStyle::Plain);  // 15 + 20 wide
  int called = 0;
  left->setAction([&](BarButtonItem&) { ++called; });
  auto space = BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace);
  auto right = BarButtonItem::withTitle("more", BarButtonItemStyle::Done, target, "onMore:");  // 30 + 20
  bar->setItems({left, space, right});

  EXPECT_EQ(bar->rectForItem(*left), Rect(10, 0, 35, 44));
  EXPECT_EQ(bar->rectForItem(*space), Rect(45, 0, 320 - 20 - 85, 44));
  EXPECT_EQ(bar->rectForItem(*right), Rect(320 - 10 - 50, 0, 50, 44));
  EXPECT_TRUE(bar->rectForItem(*BarButtonItem::withTitle("x", BarButtonItemStyle::Plain)).isNull());

  auto button = std::dynamic_pointer_cast<Button>(right->view());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->superview(), bar);
  button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  std::dynamic_pointer_cast<Button>(left->view())->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(called, 1);

  left->setEnabled(false);
  left->sendAction();
  EXPECT_EQ(called, 1) << "a disabled item does nothing";
  bar->setItems({});
  EXPECT_EQ(button->superview(), nullptr);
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
  EXPECT_EQ(bar->rectForItem(*b), Rect(100, 0, 100, 49));

  Touch touch;
  touch.windowLocation = {150, 20};
  bar->touchesEnded({touch});
  EXPECT_EQ(bar->selectedItem(), b);
  touch.windowLocation = {250, 20};
  bar->touchesEnded({touch});
  EXPECT_EQ(bar->selectedItem(), b) << "a disabled item is not selected";
  EXPECT_EQ(delegate->tags, std::vector<int64_t>{2});

  bar->setSelectedItem(a);  // from code: nobody is told
  EXPECT_EQ(delegate->tags.size(), 1u);
  bar->setItems({b, c});
  EXPECT_EQ(bar->selectedItem(), nullptr);
}

}  // namespace
}  // namespace platform
