/*
 * Checks how bar button items and trade button rows are built from position codes and
 * "title|command" strings: slot geometry, dropped entries and where a tap goes. Frames and tags
 * are read back from the buttons made, and taps are followed to a screen object that records them.
 * A toolbar is filled only once configure has been called, even with an empty dictionary. Trade
 * tests often call the row functions repeatedly on one view, so later results also depend on the
 * earlier row having been cleared.
 */
#include "Vantel/bars/qmxUIBarButtonItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vantel/foundation/qmxBaseViewUIView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "tests/Vantel/bars/CommandRowFixture.h"

namespace {

using commandrowtest::CommandRowFixture;
using commandrowtest::Screen;
using platform::Button;
using platform::Rect;
using platform::View;

class qmxUIBarButtonItemTest : public CommandRowFixture {
 protected:
  // The fixture holds the only strong reference, so a test can destroy the target with reset() and
  // see what an item does without it.
  std::shared_ptr<Screen> screen_ = View::create<Screen>(Rect(0, 0, 320, 480));
};

// Gives null both for an item without a custom view and for one whose view is not a button, so the
// result is asserted before use.
std::shared_ptr<Button> buttonOf(const platform::BarButtonItem& item) {
  return std::dynamic_pointer_cast<Button>(item.customView());
}

// The low nibble of the code is the slot, counted from 1, and the high nibble the number of slots.
// In these cases up to four slots are 80 wide and five or more are 45. The gap is the free width
// over slots + 1, in whole points: 0x53 over 320 gives (320 - 5 * 45) / 6 = 15, and slot 3 starts
// at 15 + 2 * (45 + 15) = 135.
TEST_F(qmxUIBarButtonItemTest, PositionCodePlacesTheButtonInItsSlot) {
  struct Case {
    const char* why;
    int64_t code;
    int total;
    Rect frame;
  };
  // The gap may be negative, and then the slots overlap. A button may end at most 20 past the
  // width: 0x33 over 100 has a gap of (100 - 240) / 4 = -35, so slot 3 would run from 55 to 135
  // and is moved to 120 - 80 = 40. With seven slots over 320 the gap is 5 / 8, cut to 0, so 0x77
  // starts at 6 * 45 = 270.
  const Case cases[] = {
      {"five slots over 320: gap 15, third slot", 0x53, 320, Rect(135, 0, 45, 44)},
      {"a zero count nibble means seven slots", 0x03, 320, Rect(90, 0, 45, 44)},
      {"the last slot is pulled back to 20 past the end", 0x33, 100, Rect(40, 0, 80, 44)},
      {"a width of 0 takes the screen's", 0x11, 0, Rect(120, 0, 80, 44)},
      {"a negative width takes the screen's", 0x11, -5, Rect(120, 0, 80, 44)},
      {"last of seven just fits", 0x77, 320, Rect(270, 0, 45, 44)},
      {"last of four over 200 is pulled back", 0x44, 200, Rect(140, 0, 80, 44)},
      {"fifteen slots, the last one", 0xFF, 800, Rect(735, 0, 45, 44)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto item = qmxUIBarButtonItem::initWithTitle("买入", c.code, screen_, 3201, c.total);
    auto button = buttonOf(*item);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), c.frame);
    EXPECT_EQ(item->width(), c.frame.width());
    EXPECT_EQ(item->systemItem(), platform::BarButtonSystemItem::FixedSpace);
    EXPECT_EQ(button->tag(), 3201);
    EXPECT_EQ(item->nqmxTag(), 3201);
    EXPECT_EQ(item->nsTitle(), "买入");
    EXPECT_EQ(item->pDelegate(), screen_);
    EXPECT_EQ(button->titleForState(platform::ControlState::Highlighted), "买入");
    EXPECT_EQ(button->titleColorForState(platform::ControlState::Normal), platform::Color::whiteColor());
    EXPECT_TRUE(button->backgroundImageForState(platform::ControlState::Highlighted));
    EXPECT_TRUE(button->showsTouchWhenHighlighted());
  }
}

TEST_F(qmxUIBarButtonItemTest, ATapSendsTheCommandToTheTargetOnce) {
  auto item = qmxUIBarButtonItem::initWithTitle("卖出", 0x32, screen_, 3202, 320);
  tap(item->customView());
  EXPECT_EQ(screen_->commands, std::vector<int64_t>{3202});
  // The item does not keep its target alive.
  std::weak_ptr<Screen> weak = screen_;
  screen_.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(item->pDelegate(), nullptr);
  // Nothing can be compared here, because the screen that recorded commands is gone; the tap only
  // has to find no target and return.
  tap(item->customView());
}

// Code 0 takes a separate path. The title passed in is replaced by the configured CompanyName, and
// the item gets neither a button nor a target. The tag is kept, and the width is the whole 320
// instead of one slot's.
TEST_F(qmxUIBarButtonItemTest, TagZeroIsADisabledCompanyTitle) {
  auto bare = qmxUIBarButtonItem::initWithTitle("x", 0, screen_, 7, 320);
  EXPECT_EQ(bare->title(), "");
  EXPECT_FALSE(bare->isEnabled());
  EXPECT_EQ(bare->customView(), nullptr);
  EXPECT_EQ(bare->pDelegate(), nullptr);
  EXPECT_EQ(bare->nqmxTag(), 7);
  EXPECT_EQ(bare->width(), 320);

  configure(platform::Dictionary{{"CompanyName", platform::Value("QMX证券")}});
  auto named = qmxUIBarButtonItem::initWithTitle("x", 0, screen_, 7, 320);
  EXPECT_EQ(named->title(), "QMX证券");
  EXPECT_EQ(named->nsTitle(), "QMX证券");
}

// The frames the toolbar's buttons have, in item order.
std::vector<Rect> buttonFrames(const platform::Toolbar& bar) {
  std::vector<Rect> frames;
  // An item without a custom view gives an empty Rect here and -1 in buttonTags, so it shows up as
  // a mismatch instead of being skipped.
  for (const auto& item : bar.items()) frames.push_back(item->customView() ? item->customView()->frame() : Rect());
  return frames;
}

std::vector<int64_t> buttonTags(const platform::Toolbar& bar) {
  std::vector<int64_t> tags;
  for (const auto& item : bar.items()) tags.push_back(item->customView() ? item->customView()->tag() : -1);
  return tags;
}

// The number of entries picks the slots. One entry is slot 3 of 3, at 20 + 2 * 100 = 220; two are
// slots 1 and 3 of 3; four fill four slots with a gap of (320 - 4 * 80) / 5 = 0. "bad" has no bar
// but still counts as the second of four, so "C|3" starts at 160 and not at 80. No placeholder
// item is added for it, or the tags would contain -1.
TEST_F(qmxUIBarButtonItemTest, AToolbarIsFilledFromCommandStrings) {
  configure({});
  struct Case {
    const char* why;
    std::vector<std::string> entries;
    std::vector<int64_t> tags;
    std::vector<Rect> frames;
  };
  const Case cases[] = {
      {"one entry sits in the right-hand slot of three", {"行情|3201"}, {3201}, {Rect(220, 0, 80, 44)}},
      {"two entries take slots 1 and 3", {"行情|3201", "交易|3202"}, {3201, 3202},
       {Rect(20, 0, 80, 44), Rect(220, 0, 80, 44)}},
      {"an invalid entry leaves its slot empty", {"A|1", "bad", "C|3", "D|4"}, {1, 3, 4},
       {Rect(0, 0, 80, 44), Rect(160, 0, 80, 44), Rect(240, 0, 80, 44)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto bar = View::create<platform::Toolbar>(Rect(0, 0, 320, 44));
    qmxUIBarButtonItem::GetToolBarItemByArray(c.entries, screen_, bar.get());
    EXPECT_EQ(buttonTags(*bar), c.tags);
    EXPECT_EQ(buttonFrames(*bar), c.frames);
    // The toolbar keeps the items' own frames through its layouts.
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_EQ(buttonFrames(*bar), c.frames);
  }
}

// Slot and count have one hex digit each in the position code, so 15 is the largest value either
// can hold. The gap here is (800 - 15 * 45) / 16 = 7 in whole points.
TEST_F(qmxUIBarButtonItemTest, AToolbarHoldsAtMostFifteenItems) {
  configure({});
  std::vector<std::string> entries;
  for (int i = 1; i <= 16; ++i) entries.push_back("C" + std::to_string(i) + "|" + std::to_string(i));
  auto bar = View::create<platform::Toolbar>(Rect(0, 0, 800, 44));
  qmxUIBarButtonItem::GetToolBarItemByArray(entries, screen_, bar.get());
  ASSERT_EQ(bar->items().size(), 15u);
  const std::vector<Rect> frames = buttonFrames(*bar);
  // Fifteen slots of 45 with gaps of 7, in order; the sixteenth entry is left out.
  for (size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k], Rect(7 + 52.0 * k, 0, 45, 44)) << k;
  EXPECT_EQ(buttonTags(*bar).back(), 15);
}

// Finding the same item object at the front shows that a call with something missing returns early
// and does not empty the bar first.
TEST_F(qmxUIBarButtonItemTest, AToolbarIsLeftAloneWithoutWhatItNeeds) {
  auto bar = View::create<platform::Toolbar>(Rect(0, 0, 320, 44));
  const auto before = platform::BarButtonItem::withTitle("keep", platform::BarButtonItemStyle::Plain);
  bar->setItems({before});
  // These two calls rely on configure not having run yet in this test; below it, the first one
  // would fill the bar.
  qmxUIBarButtonItem::GetToolBarItemByArray({"A|1"}, screen_, bar.get());
  EXPECT_EQ(bar->items().front(), before) << "no configuration";
  qmxUIBarButtonItem::GetToolBarItemByKey("", screen_, bar.get());
  EXPECT_EQ(bar->items().front(), before) << "no configuration";

  // "Text" holds a well-formed entry but is a string and not a list, so its rejection rests on the
  // type of the value.
  configure(platform::Dictionary{{"Other", platform::Value(platform::Array{platform::Value("B|2")})},
                                 {"Empty", platform::Value(platform::Array{})},
                                 {"Text", platform::Value("C|3")}});
  qmxUIBarButtonItem::GetToolBarItemByArray({}, screen_, bar.get());
  qmxUIBarButtonItem::GetToolBarItemByArray({"A|1"}, screen_, nullptr);
  qmxUIBarButtonItem::GetToolBarItemByKey("", screen_, bar.get());
  qmxUIBarButtonItem::GetToolBarItemByKey("Empty", screen_, bar.get());
  qmxUIBarButtonItem::GetToolBarItemByKey("Text", screen_, bar.get());
  EXPECT_EQ(bar->items().front(), before) << "an empty key finds no QMXToolbarDefault entry";

  // This call comes last because it does replace the items, and the checks above need the old one
  // in place.
  qmxUIBarButtonItem::GetToolBarItemByKey("Other", screen_, bar.get());
  EXPECT_EQ(buttonTags(*bar), std::vector<int64_t>{2});
}

// The number 5 is not a string and makes no button. The frames do not tell whether it is dropped
// before the slots are counted: two entries use slots 1 and 3 of 3, and the first and last of
// three entries would also start at 20 and 220.
TEST_F(qmxUIBarButtonItemTest, TheDefaultToolbarComesFromTheSettings) {
  configure(platform::Dictionary{
      {"QMXToolbarDefault", platform::Value(platform::Array{platform::Value("行情|3201"), platform::Value(5),
                                                            platform::Value("交易|3202")})}});
  auto bar = View::create<platform::Toolbar>(Rect(0, 0, 320, 44));
  qmxUIBarButtonItem::GetToolBarItemByKey("", screen_, bar.get());
  EXPECT_EQ(buttonTags(*bar), (std::vector<int64_t>{3201, 3202}));
  EXPECT_EQ(buttonFrames(*bar), (std::vector<Rect>{Rect(20, 0, 80, 44), Rect(220, 0, 80, 44)}));
  tap(bar->items()[1]->customView());
  EXPECT_EQ(screen_->commands, std::vector<int64_t>{3202});
}

TEST_F(qmxUIBarButtonItemTest, ReSpacingFollowsTheToolbarWidth) {
  configure({});
  auto bar = View::create<platform::Toolbar>(Rect(0, 0, 320, 44));
  qmxUIBarButtonItem::GetToolBarItemByArray({"A|1", "B|2", "C|3"}, screen_, bar.get());
  bar->setFrame(Rect(0, 0, 100, 44));
  // Filling placed the buttons for a width of 320, at 20, 120 and 220. This call works out the
  // slots again from the bar's new width and the items it holds, without the entry strings.
  qmxUIBarButtonItem::ToolBarItemLayout(bar.get());
  bar->layoutIfNeeded();
  // gap (100 - 240) / 4 = -35; the last slot at 55 reaches past 120 and moves to 40.
  EXPECT_EQ(buttonFrames(*bar), (std::vector<Rect>{Rect(-35, 0, 80, 44), Rect(10, 0, 80, 44), Rect(40, 0, 80, 44)}));
  // A null bar and a bar without items are both accepted; returning is the whole check.
  qmxUIBarButtonItem::ToolBarItemLayout(nullptr);
  qmxUIBarButtonItem::ToolBarItemLayout(View::create<platform::Toolbar>(Rect(0, 0, 320, 44)).get());
}

// Home entries are matched by the text "首页|3200", not by the command as a number: "首页|32001" and
// "首页|3200|x.png" go too, while "首页|320" is too short to match and stays.
TEST_F(qmxUIBarButtonItemTest, ValidButtonsLeaveOutEmptyAndHomeEntries) {
  const std::vector<std::string> in = {"首页|3200", "首页|32001", "首页|320", "", "行情|3201", "首页|3200|x.png"};
  EXPECT_EQ(qmxUIBarButtonItem::GetValidButton(in), (std::vector<std::string>{"首页|320", "行情|3201"}));
  EXPECT_TRUE(qmxUIBarButtonItem::GetValidButton({}).empty());
}

// A trade screen's content view, 400 high, that keeps its rows.
class TradeRowTest : public qmxUIBarButtonItemTest {
 protected:
  // Rows are placed in the view's own coordinates, so its origin of 20 plays no part: a row 49
  // high starts at 400 - 49 = 351.
  std::shared_ptr<qmxBaseViewUIView> view_ = View::create<qmxBaseViewUIView>(Rect(0, 20, 320, 400));
  std::shared_ptr<platform::Object> target_ = screen_;
  void SetUp() override {
    qmxUIBarButtonItemTest::SetUp();
    // The action is found by name on this one object, so the string must equal the one the tests
    // pass to the row functions. A sender that is not a view is logged as -1, which no test
    // expects.
    platform::MethodRegistry::shared().addMethod(*screen_, "onTrade:",
                                                 [this](platform::Object&, const std::any& sender, const std::any&) {
                                                   auto button = std::dynamic_pointer_cast<View>(platform::anyObject(sender));
                                                   traded.push_back(button ? button->tag() : -1);
                                                   return std::any();
                                                 });
  }
  std::vector<int64_t> traded;
};

TEST_F(TradeRowTest, ARowSitsAlongTheBottom) {
  struct Case {
    const char* why;
    std::vector<std::string> entries;
    double height;
    double width;
    std::vector<Rect> frames;
    std::vector<int64_t> tags;
  };
  // The width is shared over the entries left once home ones are removed, in whole points: 100 / 3
  // = 33, with 1 point left over. "C" is not a home entry, so it counts in 300 / 3 = 100, but it
  // makes no button and "B|2" moves up to 100.
  const Case cases[] = {
      {"an invalid entry takes no room; the right third stays empty", {"A|1", "C", "B|2"}, 44, 300,
       {Rect(0, 356, 100, 44), Rect(100, 356, 100, 44)}, {1, 2}},
      {"a negative height is 49", {"A|1", "B|2"}, -1, 320, {Rect(0, 351, 160, 49), Rect(160, 351, 160, 49)}, {1, 2}},
      {"a bare bar makes an untitled button of command 0", {"|"}, 49, 320, {Rect(0, 351, 320, 49)}, {0}},
      {"the home entry is never shown", {"首页|3200", "A|1"}, 49, 300, {Rect(0, 351, 300, 49)}, {1}},
      {"widths are whole points", {"A|1", "B|2", "C|3"}, 49, 100,
       {Rect(0, 351, 33, 49), Rect(33, 351, 33, 49), Rect(66, 351, 33, 49)}, {1, 2, 3}},
      {"a negative width gives no negative buttons", {"A|1"}, 49, -30, {Rect(0, 351, 0, 49)}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxUIBarButtonItem::getTradeBottomItemByArray_height_width(c.entries, target_, "onTrade:", view_.get(), c.height,
                                                               c.width);
    const auto buttons = buttonsOf(*view_);
    ASSERT_EQ(buttons.size(), c.frames.size()) << "the previous row is gone";
    EXPECT_EQ(view_->GetAyToolBar().size(), c.frames.size());
    for (size_t k = 0; k < buttons.size(); ++k) {
      EXPECT_EQ(buttons[k]->frame(), c.frames[k]);
      EXPECT_EQ(buttons[k]->tag(), c.tags[k]);
      EXPECT_EQ(buttons[k]->font().pointSize(), 18);
      EXPECT_TRUE(buttons[k]->backgroundImageForState(platform::ControlState::Normal)) << "the default background";
      EXPECT_EQ(buttons[k]->titleColorForState(platform::ControlState::Normal), qmxThemeTextColorButton());
    }
  }
}

TEST_F(TradeRowTest, ATapSendsTheCallersActionWithTheButton) {
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"买入|6001", "卖出|6002"}, target_,
                                                "onTrade:", view_.get(), 49);
  const auto buttons = buttonsOf(*view_);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[1]->frame(), Rect(160, 351, 160, 49)) << "as wide as the view";
  EXPECT_EQ(buttons[0]->titleForState(platform::ControlState::Highlighted), "买入");
  // Tapping the second button first shows that the tag comes from the button tapped and not from
  // the order of creation.
  tap(buttons[1]);
  tap(buttons[0]);
  EXPECT_EQ(traded, (std::vector<int64_t>{6002, 6001}));
}

TEST_F(TradeRowTest, ARowWithoutValidEntriesOnlyRemovesTheOldOne) {
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"A|1", "B|2"}, target_, "onTrade:",
                                                view_.get(), 49);
  ASSERT_EQ(buttonsOf(*view_).size(), 2u);
  // Only the first list finds a row to remove. The other two run on a view that is already empty
  // and must add nothing.
  for (const std::vector<std::string>& entries :
       {std::vector<std::string>{"首页|3200"}, std::vector<std::string>{}, std::vector<std::string>{""}}) {
    qmxUIBarButtonItem::getTradeBottomItemByArray(entries, target_, "onTrade:", view_.get(), 49);
    EXPECT_TRUE(buttonsOf(*view_).empty());
    EXPECT_TRUE(view_->GetAyToolBar().empty());
  }
}

TEST_F(TradeRowTest, AnIconFollowsTheCentredTitle) {
  struct Case {
    const char* why;
    std::string entry;
    Rect icon;
  };
  // The row is 100 x 49 and the title 9 points a character (18 points).
  const Case cases[] = {
      {"a small icon keeps its size, 3 points into the title's end", "买|1||qmxIconSmall.png",
       Rect(51.5, 14.5, 20, 20)},
      {"an icon wider than half the free room is squeezed into a square", "ABCDEFGHIJ|1||qmxIconSmall.png",
       Rect(92, 22, 5, 5)},
      {"without a title the icon is centred", "|1||qmxIconSmall.png", Rect(40, 14.5, 20, 20)},
      {"a title wider than the button leaves no room, not a negative one", "ABCDEFGHIJKLMNOPQRSTUVWXYZ|1||qmxIconSmall.png",
       Rect(164, 24.5, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxUIBarButtonItem::getTradeBottomItemByArray_height_width({c.entry}, target_, "onTrade:", view_.get(), 49, 100);
    const auto buttons = buttonsOf(*view_);
    ASSERT_EQ(buttons.size(), 1u);
    auto icon = std::dynamic_pointer_cast<platform::ImageView>(buttons[0]->viewWithTag(qmxUIBarButtonItem::kIconTag));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->frame(), c.icon);
    // The icon lies on top of the button and would catch taps meant for it if it took touches.
    EXPECT_FALSE(icon->isUserInteractionEnabled());
  }
  // A missing icon image or background leaves the button without them.
  qmxUIBarButtonItem::getTradeBottomItemByArray_height_width({"A|1|none.png|none.png"}, target_, "onTrade:",
                                                             view_.get(), 49, 100);
  const auto buttons = buttonsOf(*view_);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->viewWithTag(qmxUIBarButtonItem::kIconTag), nullptr);
  EXPECT_FALSE(buttons[0]->backgroundImageForState(platform::ControlState::Normal));
}

TEST_F(TradeRowTest, TheStripFormPlacesButtonsOnAStrip) {
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"A|1", "B|2"}, target_, "onTrade:",
                                                view_.get(), 49);
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"确定|6801", "x", "刷新|6802", "清空|6803"},
                                                target_, "onTrade:", view_.get());
  auto strip = view_->viewWithTag(qmxUIBarButtonItem::kStripTag);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->frame(), Rect(0, 356, 320, 44));
  EXPECT_EQ(strip->backgroundColor(), std::optional<platform::Color>(qmxThemeJYToolbarBgColor()));
  const auto buttons = buttonsOf(*view_);
  ASSERT_EQ(buttons.size(), 3u) << "the earlier row is gone";
  // Four entries share the width: (320 - 30) / 4 = 72 each, 6 apart, counted over the buttons made.
  EXPECT_EQ(buttons[0]->frame(), Rect(6, 359, 72, 38));
  EXPECT_EQ(buttons[1]->frame(), Rect(84, 359, 72, 38));
  EXPECT_EQ(buttons[2]->frame(), Rect(162, 359, 72, 38));
  EXPECT_EQ(buttons[2]->font().pointSize(), 15);
  EXPECT_FALSE(buttons[0]->backgroundImageForState(platform::ControlState::Normal));
  tap(buttons[2]);
  EXPECT_EQ(traded, std::vector<int64_t>{6803});

  // A home-only row: no buttons, and still one empty strip.
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"首页|3200"}, target_, "onTrade:",
                                                view_.get());
  EXPECT_TRUE(buttonsOf(*view_).empty());
  int strips = 0;
  // Counting shows a strip left over from the call before, which viewWithTag, returning a single
  // view, could not.
  for (const auto& sub : view_->subviews()) strips += sub->tag() == qmxUIBarButtonItem::kStripTag;
  EXPECT_EQ(strips, 1);
}

TEST_F(TradeRowTest, TheStripFormOnAPlainViewClearsByTheStrip) {
  auto plain = View::create<View>(Rect(0, 0, 320, 400));
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"A|1", "B|2"}, target_, "onTrade:",
                                                plain.get());
  // A plain view keeps no list of its row. The buttons are children of the strip instead, so
  // removing the view with the strip's tag takes the old row along.
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"C|3"}, target_, "onTrade:", plain.get());
  ASSERT_EQ(plain->subviews().size(), 1u) << "only the new strip";
  auto strip = plain->subviews()[0];
  EXPECT_EQ(strip->tag(), qmxUIBarButtonItem::kStripTag);
  const auto buttons = buttonsOf(*strip);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->tag(), 3);
  // The same place on screen as on a view that keeps its rows.
  EXPECT_EQ(strip->convertRectTo(buttons[0]->frame(), plain.get()), Rect(6, 359, 308, 38));

  // A narrow view gives no negative widths.
  auto narrow = View::create<View>(Rect(0, 0, 10, 100));
  // Two buttons need three gaps of 6, which is 18 of only 10 points. The width would be (10 - 18)
  // / 2 = -4 and is held at 0.
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"A|1", "B|2"}, target_, "onTrade:",
                                                narrow.get());
  for (const auto& button : buttonsOf(*narrow->subviews()[0])) EXPECT_EQ(button->frame().size.width, 0);
  qmxUIBarButtonItem::getTradeBottomItemByArray(std::vector<std::string>{"A|1"}, target_, "onTrade:", nullptr);
}

}  // namespace
