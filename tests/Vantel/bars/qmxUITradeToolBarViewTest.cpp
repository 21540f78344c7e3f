/*
 * Drives the trade tool bar through its page types and its tap path, and checks the row of buttons
 * that results. A page type goes in through SetBtnArrayByPageType, which fills the bar's list and
 * rebuilds the row; GreatBtnArray can also be called directly on a list put there by the test.
 * Taps on the buttons come back as command ids in the log of the screen that is set as delegate.
 * The row is laid out from the width the bar has at the moment of building, so a test sets the
 * frame before it chooses the page.
 */
#include "Vantel/bars/qmxUITradeToolBarView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "tests/Vantel/bars/CommandRowFixture.h"

namespace {

using commandrowtest::CommandRowFixture;
using commandrowtest::Screen;
using platform::Rect;
using platform::View;

class qmxUITradeToolBarViewTest : public CommandRowFixture {
 protected:
  // The delegate is set before any row exists, so a button from the first build on already has a
  // screen to report to.
  void SetUp() override {
    CommandRowFixture::SetUp();
    bar_ = View::create<qmxUITradeToolBarView>(Rect(0, 0, 320, 36));
    bar_->setPDelegate(screen_);
  }
  std::vector<int64_t> tags() const {
    std::vector<int64_t> out;
    for (const auto& button : buttonsOf(*bar_)) out.push_back(button->tag());
    return out;
  }
  std::vector<double> lefts() const {
    std::vector<double> out;
    for (const auto& button : buttonsOf(*bar_)) out.push_back(button->frame().minX());
    return out;
  }

  std::shared_ptr<Screen> screen_ = View::create<Screen>(Rect(0, 0, 320, 480));
  std::shared_ptr<qmxUITradeToolBarView> bar_;
};

// One bar runs through all the cases in turn, so a case that expects no row also proves that the
// row of the case before it was cleared.
TEST_F(qmxUITradeToolBarViewTest, PageTypesChooseTheirRowAtEveryBoundary) {
  using Tags = std::vector<int64_t>;
  const Tags okRefreshClear = {6801, 6802, 6803};
  const Tags refreshCancel = {6802, 6807};
  const Tags ok = {6801};
  const Tags refresh = {6802};
  const Tags none = {};
  struct Case {
    int64_t pageType;
    Tags tags;
  };
  // The numbers sit on both sides of each edge: 3802 gives nothing while 3803 gives three buttons,
  // and 50065 still gives two while 50066 gives none. Zero and a negative value must fall through
  // to the empty row as well.
  const Case cases[] = {
      {3802, none},          {3803, okRefreshClear}, {3804, okRefreshClear}, {3805, refreshCancel},
      {3843, none},          {3844, {6802, 6817}},   {3845, ok},             {3846, refresh},
      {12332, ok},           {12333, none},          {12335, none},          {12336, refresh},
      {12337, none},         {50024, refreshCancel}, {50025, {6807}},        {50026, {6807}},
      {50027, refresh},      {50061, none},          {50062, {6801, 6802}},  {50065, {6801, 6802}},
      {50066, none},         {99999, none},          {0, none},              {-3803, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageType);
    bar_->SetBtnArrayByPageType(c.pageType);
    EXPECT_EQ(tags(), c.tags);
    // A page type without a row must leave an empty list, not an absent one. The assertion also
    // guards the dereference on the next line.
    ASSERT_TRUE(bar_->pBtnArray());
    EXPECT_EQ(bar_->pBtnArray()->size(), c.tags.size());
  }
}

TEST_F(qmxUITradeToolBarViewTest, TheRowIsCentred) {
  struct Case {
    const char* why;
    int64_t pageType;
    double width;
    std::vector<double> lefts;
  };
  // Buttons are 60 wide and start 80 apart, so two take 140 and three take 220. On 320 that leaves
  // (320 - 140) / 2 = 90 and (320 - 220) / 2 = 50; on 100 it gives (100 - 220) / 2 = -60. On 321
  // the exact 90.5 becomes 90.
  const Case cases[] = {
      {"two buttons on 320", 3844, 320, {90, 170}},
      {"three buttons on 320", 3803, 320, {50, 130, 210}},
      {"a narrow bar: the row reaches past both edges alike", 3803, 100, {-60, 20, 100}},
      {"an odd leftover is truncated", 3805, 321, {90, 170}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    bar_->setFrame(Rect(0, 0, c.width, 36));
    bar_->SetBtnArrayByPageType(c.pageType);
    EXPECT_EQ(lefts(), c.lefts);
    for (const auto& button : buttonsOf(*bar_)) {
      // A button 28 high in the bar of 36 leaves 4 above and 4 below.
      EXPECT_EQ(button->frame().minY(), 4);
      EXPECT_EQ(button->frame().size, (platform::Size{60, 28}));
      EXPECT_TRUE(button->backgroundImageForState(platform::ControlState::Normal));
    }
  }
  // The row still standing is that of the last case, 3805, whose second button is 6807.
  EXPECT_EQ(buttonsOf(*bar_)[1]->titleForState(platform::ControlState::Normal), "撤单");
}

TEST_F(qmxUITradeToolBarViewTest, ANewPageReplacesTheRow) {
  bar_->SetBtnArrayByPageType(3803);
  bar_->SetBtnArrayByPageType(50025);
  EXPECT_EQ(tags(), std::vector<int64_t>{6807});
  bar_->SetBtnArrayByPageType(12336);
  EXPECT_EQ(tags(), std::vector<int64_t>{6802});
  bar_->SetBtnArrayByPageType(12333);
  EXPECT_TRUE(tags().empty()) << "a page type without a row clears the previous one";
  // The covering view is no button and stays.
  ASSERT_EQ(bar_->subviews().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::ImageView>(bar_->subviews()[0]));
}

TEST_F(qmxUITradeToolBarViewTest, AHostListKeepsTheSlotOfAnInvalidEntry) {
  // The middle entry has no "|" and so no id. It yields no button but still counts for the layout:
  // three slots start at 50, 130 and 210, and the one at 130 stays empty.
  bar_->pBtnArray() = std::vector<std::string>{"确定|6801", "坏", "清空|6803"};
  bar_->GreatBtnArray();
  EXPECT_EQ(tags(), (std::vector<int64_t>{6801, 6803}));
  EXPECT_EQ(lefts(), (std::vector<double>{50, 210}));

  // Without a list nothing is rebuilt, and the row stays.
  bar_->setPBtnArray(std::nullopt);
  bar_->GreatBtnArray();
  EXPECT_EQ(tags(), (std::vector<int64_t>{6801, 6803}));
  // Choosing a page fills the list again, so the bar recovers from having none.
  bar_->SetBtnArrayByPageType(3844);
  EXPECT_EQ(tags(), (std::vector<int64_t>{6802, 6817}));
}

TEST_F(qmxUITradeToolBarViewTest, TapsReachTheScreenAsCommands) {
  bar_->SetBtnArrayByPageType(3805);
  tap(buttonsOf(*bar_)[1]);
  EXPECT_EQ(screen_->commands, (std::vector<int64_t>{6807}));
  bar_->SetBtnArrayByPageType(50025);
  tap(buttonsOf(*bar_)[0]);
  EXPECT_EQ(screen_->commands, (std::vector<int64_t>{6807, 6807})) << "cancel order and buy back share one id";

  // An owner without the command hook receives nothing, and a gone one is skipped.
  auto plain = std::make_shared<platform::Object>();
  bar_->setPDelegate(plain);
  tap(buttonsOf(*bar_)[0]);
  EXPECT_EQ(screen_->commands.size(), 2u);
  {
    // The block drops the test's only reference to this delegate before the next tap.
    auto gone = std::make_shared<platform::Object>();
    bar_->setPDelegate(gone);
  }
  tap(buttonsOf(*bar_)[0]);
  EXPECT_EQ(screen_->commands.size(), 2u);
  bar_->setPDelegate(screen_);
  tap(buttonsOf(*bar_)[0]);
  EXPECT_EQ(screen_->commands, (std::vector<int64_t>{6807, 6807, 6807})) << "the row still works for its owner";
}

TEST_F(qmxUITradeToolBarViewTest, TheFrameMovesOnlyTheCover) {
  auto fresh = View::create<qmxUITradeToolBarView>();
  fresh->SetBtnArrayByPageType(3844);  // before any frame: nothing to fear
  fresh->setFrame(Rect(10, 10, 320, 36));
  ASSERT_FALSE(fresh->subviews().empty());
  auto cover = std::dynamic_pointer_cast<platform::ImageView>(fresh->subviews().front());
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->frame(), Rect(0, 0, 320, 36));
  fresh->SetBtnArrayByPageType(3844);
  // The fixture's lefts() reads bar_, so the positions of this second bar are collected here.
  const std::vector<double> before = [&] {
    std::vector<double> out;
    for (const auto& button : buttonsOf(*fresh)) out.push_back(button->frame().minX());
    return out;
  }();
  EXPECT_EQ(before, (std::vector<double>{90, 170}));
  fresh->setFrame(Rect(0, 0, 200, 40));
  EXPECT_EQ(cover->frame(), Rect(0, 0, 200, 40));
  // Centred anew on a width of 200, the first button would start at (200 - 140) / 2 = 30; staying
  // at 90 shows that the resize left the row alone.
  EXPECT_EQ(buttonsOf(*fresh)[0]->frame().minX(), 90) << "only GreatBtnArray lays the buttons out";
  // Two frame changes and two builds must reuse the same cover instead of stacking another one.
  int covers = 0;
  for (const auto& sub : fresh->subviews()) covers += std::dynamic_pointer_cast<platform::ImageView>(sub) != nullptr;
  EXPECT_EQ(covers, 1);
}

}  // namespace
