// The self-drawn tab bar: slots and hit tests by width, items, fixed width, shown count and
// margins; the bounce on the manual clock; selection by touch, moves only, undo; one report
// per touch; where an item draws its background, highlight, icon and title.
#include "Vantel/bars/QMXUITabBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Vantel/bars/QMXPageInfoItem.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUITabBarItem.h"
#include "platform/core/Clock.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "tests/Vantel/bars/PageBarFixture.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Rect;
using platform::RecordingContext;

// Records the two ways a touch could be reported: the bar's own call, and the selection call of
// the platform bar it derives from. Keeping them apart shows which of the two fired.
class TabOwner : public UITabBarDelegateEx {
 public:
  void tabBarItemClicked(const std::shared_ptr<platform::TabBarItem>& item) override { clicked.push_back(item); }
  void tabBar_didSelectItem(platform::TabBar&, platform::TabBarItem&) override { ++platformSelections; }
  std::vector<std::shared_ptr<platform::TabBarItem>> clicked;
  int platformSelections = 0;
};

class QMXUITabBarTest : public barstest::PageBarFixture {
 protected:
  // The profile is a global that the tests write to, so a new one per test keeps settings from
  // leaking into the next.
  void SetUp() override {
    PageBarFixture::SetUp();
    g_pQMXTabBarProfile = std::make_shared<QMXTabBarProfile>();
  }
  QMXTabBarProfile& profile() { return *g_pQMXTabBarProfile; }

  // Makes a bar at the foot of a window 568 high, with items T0, T1 and so on. The window holds
  // the bar as well, so a bar that should go away must also be taken out of its superview.
  std::shared_ptr<QMXUITabBar> makeBar(size_t count, double width = 320) {
    auto bar = platform::View::create<QMXUITabBar>(Rect(0, 568 - 49, width, 49));
    std::vector<std::shared_ptr<platform::TabBarItem>> items;
    for (size_t i = 0; i < count; ++i) {
      auto item = QMXUITabBarItem::initWithTitle("T" + std::to_string(i), icon, {}, "OnTab:");
      item->setSelectedImage(selectedIcon);
      items.push_back(item);
    }
    bar->SetItemList(std::move(items));
    bar->setDelegate(owner);
    window->addSubview(bar);
    return bar;
  }
  // The index is not checked, so k must be below the item count. An item of another class would
  // come back as null.
  static std::shared_ptr<QMXUITabBarItem> item(QMXUITabBar& bar, size_t k) {
    return std::dynamic_pointer_cast<QMXUITabBarItem>(bar.ayItemList()[k]);
  }
  // Where the bar drew `image` (the first time), or the null rectangle.
  static Rect drawnAt(const QMXUITabBar& bar, const platform::Image& image) {
    RecordingContext context;
    bar.drawRect(context, bar.bounds());
    for (const auto& op : context.operationsOf(RecordingContext::Kind::Image))
      if (op.image == &image) return op.rect;
    return Rect::null();
  }
  // The bar starts at x = 0 and y = 519, so x is the same in window and bar, and y = 548 lies 29
  // below the bar's top.
  void touch(double x) { window->tap(platform::Point{x, 568 - 20}); }

  // Both icons are 24 high, which puts a centred one at (49 - 24) / 2 = 12.5.
  std::shared_ptr<const platform::Image> icon = platform::Image::withColor(platform::Color::white(0.5), {24, 24}, 2);
  std::shared_ptr<const platform::Image> selectedIcon = platform::Image::withColor(platform::Color::white(0.9), {24, 24}, 2);
  std::shared_ptr<TabOwner> owner = std::make_shared<TabOwner>();
};

TEST_F(QMXUITabBarTest, SlotsAndTouchesFollowWidthItemsAndMargins) {
  struct Case {
    const char* why;
    size_t items;
    int fixed, maxDisplay, head, tail;
    std::vector<double> slots;  // x of each shown slot
    double width;
    std::vector<std::pair<double, int64_t>> hits;
    double barWidth = 320;
  };
  // Gaps are cut to whole points: four items leave (320 - 256) / 5 = 12.8, so 12. A gap is shared
  // by its neighbours: slot 0 ends at 76, slot 1 starts at 88, and touches change over at 82. The
  // last item reaches half a gap further, to 304 + 6 = 310. Two items differ: half of the spare
  // 192 goes before the first and half between them. When 64 points do not fit, the room is
  // divided, 320 / 6 giving 53. The left edge itself hits nothing, so x = 0 gives -1.
  const Case cases[] = {
      {"five at 320", 5, 0, 0, 0, 0, {0, 64, 128, 192, 256}, 64, {{100, 1}, {0, -1}, {63.5, 0}, {64, 1}, {319, 4}}},
      // Spare room spread evenly: (320 - 192) / 4 = 32 before, between and after.
      {"three with gaps", 3, 0, 0, 0, 0, {32, 128, 224}, 64, {{1, 0}, {111, 0}, {112, 1}, {207, 1}, {208, 2}, {303, 2}, {304, -1}}},
      {"four at 320", 4, 0, 0, 0, 0, {12, 88, 164, 240}, 64, {{81, 0}, {82, 1}, {278, 3}, {309, 3}, {310, -1}}},
      {"five at 768 without a fixed width", 5, 0, 0, 0, 0, {74, 212, 350, 488, 626}, 64, {{100, 0}, {726, 4}, {727, -1}, {767, -1}}, 768},
      {"six at 320 share the room", 6, 0, 0, 0, 0, {0, 53, 106, 159, 212, 265}, 53, {{52, 0}, {53, 1}, {317, 5}}},
      {"two keep half the room between", 2, 0, 0, 0, 0, {96, 256}, 64, {{1, 0}, {207, 0}, {208, 1}, {319, 1}}},
      {"fixed width 10", 2, 10, 0, 0, 0, {150, 310}, 10, {{1, 0}, {234, 0}, {235, 1}, {319, 1}}},
      {"three of five shown", 5, 0, 3, 0, 0, {32, 128, 224}, 64, {{300, 2}, {304, -1}, {600, -1}}},
      {"more to show than items: only the items", 5, 0, 7, 0, 0, {0, 64, 128, 192, 256}, 64, {{319, 4}, {321, -1}}},
      {"margins leave less than five slots of 64", 5, 0, 0, 10, 10, {10, 70, 130, 190, 250}, 60, {{10, -1}, {11, 0}, {309, 4}, {330, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    profile().setNFixedIconWidth(c.fixed);
    profile().setNMarginHead(c.head);
    profile().setNMarginTail(c.tail);
    auto bar = makeBar(c.items, c.barWidth);
    bar->setMaxDisplay(c.maxDisplay);
    // A maximum of 0 sets no limit, and one above the item count changes nothing.
    EXPECT_EQ(bar->GetDisplayCount(), static_cast<int64_t>(c.slots.size()));
    RecordingContext context;
    // The bar's drawRect paints into a context, while an item's drawRect without arguments returns
    // the slot it was given.
    bar->drawRect(context, bar->bounds());
    EXPECT_EQ(context.operationsOf(RecordingContext::Kind::Image).size(), c.slots.size()) << "one icon per shown item";
    for (size_t k = 0; k < c.items; ++k) {
      SCOPED_TRACE(k);
      if (k < c.slots.size()) {
        EXPECT_EQ(item(*bar, k)->drawRect(), Rect(c.slots[k], 0, c.width, 49));
      } else {
        EXPECT_EQ(item(*bar, k)->drawRect(), Rect()) << "items beyond the shown ones are not drawn";
      }
    }
    for (size_t k = 0; k < c.slots.size(); ++k) EXPECT_LE(c.slots[k] + c.width, c.barWidth) << "slot " << k << " within the bar";
    // Despite its name, the call takes a point and returns the index of the item there, or -1.
    for (const auto& [x, want] : c.hits) EXPECT_EQ(bar->GetPointAtIndex({x, 10}), want) << x;
    // The window would otherwise keep the bars of all earlier rows stacked at the same place.
    bar->removeFromSuperview();
  }
}

TEST_F(QMXUITabBarTest, ItemWidthFollowsTheProfileAboveTen) {
  auto tab = QMXUITabBarItem::initWithTitle("A", nullptr, {}, "");
  // The profile's fixed width counts from 11 up, an item's own default width from 10 up, and 64
  // stands in for both. The bar's slots follow another rule: there a fixed width of 10 is used as
  // it is.
  const struct {
    int fixed, defaultWidth, want;
  } cases[] = {{0, 0, 64}, {10, 0, 64}, {11, 0, 11}, {0, 9, 64}, {0, 10, 10}, {10, 30, 30}};
  for (const auto& c : cases) {
    profile().setNFixedIconWidth(c.fixed);
    tab->setDefaultWidth(c.defaultWidth);
    EXPECT_EQ(tab->GetWidth(), c.want) << c.fixed << " " << c.defaultWidth;
  }
}

TEST_F(QMXUITabBarTest, ATouchReportsOnceAndBouncesOnTheClock) {
  // The manual clock has to be in place before the touch that starts the bounce timer, so that
  // ticks come from advance alone.
  testsupport::ManualClock clock;
  auto bar = makeBar(5);
  // A host may hand the items and itself to the platform bar underneath as well.
  bar->setItems(bar->ayItemList());
  // The qualified call sets the delegate of the platform base class, past the bar's own setter. A
  // touch could now be reported twice, which the counts below rule out.
  bar->platform::TabBar::setDelegate(owner);
  touch(150);
  ASSERT_EQ(owner->clicked.size(), 1u) << "one touch, one report";
  EXPECT_EQ(owner->clicked[0], bar->ayItemList()[2]);
  EXPECT_EQ(owner->platformSelections, 0);
  EXPECT_EQ(bar->selectedItem(), nullptr) << "the platform bar underneath selects nothing";
  EXPECT_EQ(bar->selectIndex(), 2);
  const double restY = 12.5;
  EXPECT_EQ(drawnAt(*bar, *selectedIcon).minY(), restY);
  // A tick raises moveOffset by one, and the offset picks the shift from MovePointArray, starting
  // over after kMovePointCount entries. The item is redrawn at its rest height plus that shift.
  for (int step = 1; step <= 50; ++step) {
    clock.advance(QMXUITabBar::kMoveInterval);
    SCOPED_TRACE(step);
    ASSERT_EQ(bar->moveOffset(), step);
    EXPECT_EQ(drawnAt(*bar, *selectedIcon).minY(), restY + MovePointArray[step % kMovePointCount]);
    EXPECT_NE(bar->movieTimer(), nullptr);
  }
  // The tick after the fiftieth ends the bounce: the offset returns to 0 and the timer is dropped.
  clock.advance(QMXUITabBar::kMoveInterval);
  EXPECT_EQ(bar->moveOffset(), 0) << "at rest after 51 ticks";
  EXPECT_EQ(bar->movieTimer(), nullptr);
  EXPECT_EQ(drawnAt(*bar, *selectedIcon).minY(), restY);
  EXPECT_EQ(owner->clicked.size(), 1u);

  // A new touch during a bounce starts it again from the start, on the new item.
  touch(150);
  // Six ticks leave the bounce under way, so the zero offset after the next touch can come only
  // from a restart.
  clock.advance(QMXUITabBar::kMoveInterval * 6);
  touch(40);
  EXPECT_EQ(bar->moveOffset(), 0);
  EXPECT_EQ(bar->moveClick(), 0);
  clock.advance(QMXUITabBar::kMoveInterval);
  EXPECT_EQ(bar->moveOffset(), 1);
  EXPECT_EQ(owner->clicked.size(), 3u);
  EXPECT_TRUE(bar->IsSelectTheSameItem() == false);
}

TEST_F(QMXUITabBarTest, ABarGoneMidBounceIsNeverCalled) {
  testsupport::ManualClock clock;
  // Taken before the bar exists, so that any timer the bounce leaves behind shows as a difference.
  const size_t before = platform::Clock::shared().pendingCount();
  std::weak_ptr<QMXUITabBar> weak;
  {
    auto bar = makeBar(5);
    weak = bar;
    touch(150);
    clock.advance(QMXUITabBar::kMoveInterval * 3);
    // Releases the window's share of the bar; the local pointer is the last one and ends with the
    // block.
    bar->removeFromSuperview();
  }
  EXPECT_TRUE(weak.expired()) << "the bounce timer does not keep the bar";
  EXPECT_EQ(platform::Clock::shared().pendingCount(), before);
  // A timer that had outlived the bar would fire during this second.
  clock.advance(1);
}

TEST_F(QMXUITabBarTest, MovesOnlyUndoAndTheSameItem) {
  testsupport::ManualClock clock;
  auto bar = makeBar(5);
  // Selecting from code moves the index and remembers the old one, but makes no report: the count
  // further down includes the two touches and nothing else.
  bar->ChangeSelect(1);
  EXPECT_EQ(bar->preSelIndex(), 0);
  touch(200);
  EXPECT_EQ(bar->selectIndex(), 3);
  EXPECT_EQ(bar->preSelIndex(), 1);
  EXPECT_FALSE(bar->IsSelectTheSameItem());
  bar->UndoSelect();
  EXPECT_EQ(bar->selectIndex(), 1);
  // The first undo set the index back to the remembered 1, so both are now equal and there is
  // nothing left to go back to.
  bar->UndoSelect();
  EXPECT_EQ(bar->selectIndex(), 1) << "a second undo changes nothing";
  bar->ChangeSelect(1);
  EXPECT_EQ(bar->preSelIndex(), 1) << "the same index is no change";
  touch(100);
  EXPECT_TRUE(bar->IsSelectTheSameItem());
  EXPECT_EQ(owner->clicked.size(), 2u) << "the selected item touched again is reported too";

  // In this mode a touch moves the selection and sets bDragged, but neither reports nor bounces.
  profile().setNHandleMove(1);
  owner->clicked.clear();
  // Lets the bounce of the earlier touch run out; its timer would otherwise hide whether the next
  // touch started one.
  clock.advance(10);
  touch(300);
  EXPECT_EQ(bar->selectIndex(), 4);
  EXPECT_TRUE(bar->bDragged());
  EXPECT_TRUE(owner->clicked.empty());
  EXPECT_EQ(bar->movieTimer(), nullptr);
  EXPECT_EQ(bar->moveOffset(), 0);

  profile().setNHandleMove(0);
  // The selection still follows the touch when there is nobody to report to.
  bar->setDelegate({});
  touch(40);
  EXPECT_EQ(bar->selectIndex(), 0);
  EXPECT_EQ(bar->movieTimer(), nullptr) << "no bounce without a delegate";
}

TEST_F(QMXUITabBarTest, ItemsPlaceBackgroundHighlightIconAndTitleByTheProfile) {
  // Text sizes come from a fixed rule instead of a real font, so the title's position can be
  // stated exactly.
  platform::TextMeasurer::Scope measurer(std::make_shared<platform::FixedTextMeasurer>());
  const auto hight = platform::Image::withColor(platform::Color::white(0.3), {40, 20}, 2);
  const auto background = platform::Image::withColor(platform::Color::white(0.2), {60, 10}, 2);
  profile().setNDrawMiddleLine(30);
  profile().setNDrawName(1);
  profile().setNDrawNameColorSel(0xFF0000);
  struct Case {
    int iconStyle, selectedStyle;
    double iconY, hightY;
  };
  // Style 3 uses the middle line at 30: the icon stands on it, 30 - 24 = 6, and the highlight
  // hangs from it. Style 2 puts both at the foot, 49 - 24 = 25 and 49 - 20 = 29, and style 1 at
  // the top. Style 0 centres them, and so do the unknown styles 7 and 9.
  const Case cases[] = {{3, 3, 6, 30}, {2, 2, 25, 29}, {1, 1, 0, 0}, {0, 0, 12.5, 14.5}, {7, 9, 12.5, 14.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iconStyle);
    profile().setNDrawIconStyle(c.iconStyle);
    profile().setNDrawSelectedStyle(c.selectedStyle);
    auto tab = QMXUITabBarItem::initWithTitle("News", icon, {}, "");
    tab->setSelectedImage(selectedIcon);
    tab->setHightImage(hight);
    tab->setBackgroundImage(background);
    RecordingContext context;
    // The arguments after the context are the bounce shift, the slot and whether the item is
    // selected.
    tab->DrawInRect(context, -4, Rect(64, 0, 64, 49), 1);
    const auto images = context.operationsOf(RecordingContext::Kind::Image);
    // The order is the painting order, with the icon on top. All three are centred across the
    // slot, the icon at 64 + (64 - 24) / 2 = 84. The shift of -4 lifts the icon, lowers the
    // background and leaves the highlight where it is.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].rect, Rect(66, 34, 60, 10)) << "the background moves against the bounce";
    EXPECT_EQ(images[1].rect, Rect(76, c.hightY, 40, 20));
    EXPECT_EQ(images[2].image, selectedIcon.get());
    EXPECT_EQ(images[2].rect, Rect(84, c.iconY - 4, 24, 24));
    const auto texts = context.operationsOf(RecordingContext::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "News");
    EXPECT_EQ(texts[0].style.color, platform::Color(1, 0, 0));
    // A 16.8-point line in a 14-point rectangle at the slot's foot: moved up by one it
    // would pass the foot, so it rests on it (to whole points).
    EXPECT_EQ(texts[0].rect.minY(), 32);
  }
  auto plain = QMXUITabBarItem::initWithTitle("Quote", icon, {}, "");
  RecordingContext context;
  plain->DrawInRect(context, 0, Rect(0, 0, 64, 49), 0);
  ASSERT_EQ(context.operationsOf(RecordingContext::Kind::Text).size(), 1u);
  EXPECT_EQ(context.operationsOf(RecordingContext::Kind::Text)[0].style.color, platform::Color::whiteColor())
      << "no name colour in the profile: white";
}

TEST_F(QMXUITabBarTest, TitleKeepsItsPlaceUnlessItWouldPassTheSlotsFoot) {
  struct Case {
    const char* why;
    double lineHeight;  // per point of font size
    int font;
    double slotHeight;
    double y;  // top of the title's rectangle
  };
  // The title's rectangle is as high as the font size and stands at the foot, 49 - 14 = 35. A line
  // of 7 is centred in it, (14 - 7) / 2 = 3.5, cut to 3. A line of 16.8 would end below the slot,
  // so its top moves to 49 - 16.8 = 32.2, cut to 32.
  const Case cases[] = {
      {"a line as high as the font fits: rectangle at the foot, moved by nothing", 1.0, 14, 49, 35},
      {"a shorter line is centred, to whole points", 0.5, 14, 49, 35 + 3},
      {"a line 2.8 points over is lifted onto the foot, not just moved up by one", 1.2, 14, 49, 32},
      {"a line 7 points over is lifted onto the foot, not just moved up by four", 1.5, 14, 49, 28},
      {"in a low slot too", 1.5, 14, 30, 9},
      {"a small font whose line fits keeps its place", 1.0, 10, 49, 39},
  };
  profile().setNDrawName(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::TextMeasurer::Scope measurer(std::make_shared<platform::FixedTextMeasurer>(0.5, c.lineHeight));
    auto tab = QMXUITabBarItem::initWithTitle("News", nullptr, {}, "");
    // The item is drawn unselected below, so this is the font that applies.
    tab->setUnselectFont(c.font);
    RecordingContext context;
    tab->DrawInRect(context, 0, Rect(0, 0, 64, c.slotHeight), 0);
    const auto texts = context.operationsOf(RecordingContext::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rect.minY(), c.y);
    // The line as measured has to fit, not just the rectangle, which is lower than the line in
    // some rows.
    EXPECT_LE(texts[0].rect.minY() + c.lineHeight * c.font, c.slotHeight);
  }
}

// With the font the screens draw in, every title of a phone's and a tablet's bar lies
// within the bar: its line is taller than the point size the title's rectangle has.
TEST_F(QMXUITabBarTest, TitlesLieWithinTheBarAtPhoneAndTabletWidths) {
  profile().setNDrawName(1);
  profile().setNDrawIconStyle(3);
  profile().setNDrawMiddleLine(31);
  struct Case {
    const char* why;
    double width;
    int selectFont, unselectFont;
  };
  const Case cases[] = {{"phone", 320, 14, 14}, {"tablet", 768, 14, 14}, {"tablet, larger selected title", 768, 17, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto bar = makeBar(5, c.width);
    for (size_t k = 0; k < 5; ++k) {
      item(*bar, k)->setSelectFont(c.selectFont);
      item(*bar, k)->setUnselectFont(c.unselectFont);
    }
    // One item must be selected, or the larger font of the last row would not be drawn at all.
    bar->ChangeSelect(2);
    RecordingContext context;
    bar->drawRect(context, bar->bounds());
    const auto texts = context.operationsOf(RecordingContext::Kind::Text);
    ASSERT_EQ(texts.size(), 5u);
    for (const auto& text : texts) {
      SCOPED_TRACE(text.text);
      // Measures the title again under the width and height limits of its drawn rectangle, to get
      // the height the line really takes.
      const platform::Size size = platform::TextMeasurer::current()->sizeWrapped(
          text.text, text.style.font, text.rect.width(), platform::LineBreakMode::CharWrap, text.rect.height());
      // If the line were no taller than the font, the title would need no lifting and the two
      // checks below would prove nothing.
      ASSERT_GT(size.height, text.style.font.pointSize()) << "the line is taller than the font";
      EXPECT_LE(text.rect.minY() + size.height, bar->bounds().height());
      // Cutting to whole points can lift the line by less than one point too much, so a gap of a
      // full point or more is an error.
      EXPECT_GT(text.rect.minY() + size.height, bar->bounds().height() - 1) << "lifted no further than needed";
    }
  }
}

TEST_F(QMXUITabBarTest, APageMakesAnItemWithItsSelectedAndBackgroundImages) {
  writeImage("news_sel.png", 24, 24);
  writeImage("bg.png", 60, 10);
  const auto hight = platform::Image::withColor(platform::Color::white(0.3), {40, 20}, 2);
  // The highlight comes from the profile and not from the page, so it has to be set before the
  // item is made.
  profile().setImgHight(hight);
  const auto page = QMXPageInfoItem::CreateByString("10004|news.png|news_sel.png|News||bg.png");
  const auto tab = CreateTabBarItem(*page);
  // The page string has a title and a first image name, yet the item ends up with neither; it
  // takes over the page's selected and background images.
  EXPECT_EQ(tab->title(), "");
  EXPECT_EQ(tab->unselectedImage(), nullptr);
  EXPECT_EQ(tab->selectedImage(), page->ImgSelected());
  EXPECT_EQ(tab->backgroundImage(), page->ImgBackground());
  EXPECT_EQ(tab->hightImage(), hight);
  RecordingContext context;
  // Drawn unselected, so the selected image and the highlight stay out although the item has both.
  tab->DrawInRect(context, 0, Rect(0, 0, 64, 49), 0);
  const auto images = context.operationsOf(RecordingContext::Kind::Image);
  ASSERT_EQ(images.size(), 1u) << "unselected, only the background shows";
  EXPECT_EQ(images[0].image, page->ImgBackground().get());
}

}  // namespace
