#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ScrollViewTest, TheOffsetMovesTheContent) {
  auto root = View::create(Rect(0, 0, 320, 480));
  auto scroll = View::create<ScrollView>(Rect(0, 100, 320, 200));
  auto row = View::create(Rect(0, 300, 320, 40));
  row->setTag(3);
  root->addSubview(scroll);
  scroll->addSubview(row);
  scroll->setContentSize({320, 1000});

  scroll->setContentOffset({0, 250}, true);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 250}));
  EXPECT_TRUE(scroll->lastOffsetAnimated());
  EXPECT_EQ(scroll->frame(), Rect(0, 100, 320, 200));
  EXPECT_EQ(row->convertPointTo({0, 0}, root.get()), (Point{0, 150}));
  EXPECT_EQ(root->hitTest({10, 160})->tag(), 3) << "touches find the scrolled content";

  scroll->setContentOffset({0, 0});
  EXPECT_FALSE(scroll->lastOffsetAnimated());
  EXPECT_EQ(root->hitTest({10, 160}), scroll);
}

}  // namespace
}  // namespace platform
