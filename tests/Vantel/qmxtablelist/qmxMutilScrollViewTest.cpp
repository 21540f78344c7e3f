#include "Vantel/qmxtablelist/qmxMutilScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::View;
using Pages = std::vector<int64_t>;

constexpr double kHeight = 200;

class Recorder : public qmxMutilScrollViewDelegate {
 public:
  Pages pages;
  void qmxMutilPageViewDidAppear(int64_t page) override { pages.push_back(page); }
};

class qmxMutilScrollViewTest : public ::testing::Test {
 protected:
  static std::vector<std::shared_ptr<View>> makePages(int n) {
    std::vector<std::shared_ptr<View>> pages;
    for (int i = 0; i < n; ++i) {
      auto page = View::create(Rect(0, 0, 50, 50));
      page->setTag(100 + i);
      pages.push_back(page);
    }
    return pages;
  }

  // A scroller of `n` pages as a host sets one up: pages first, then the frame.
  std::shared_ptr<qmxMutilScrollView> scroller(int n, bool loop, double width = 320, int64_t start = 0) {
    auto s = qmxMutilScrollView::initWithFrame(Rect(0, 0, width, kHeight));
    s->setBSupportLoop(loop);
    s->setNCurPage(start);
    s->setQmxdelegate(recorder);
    s->setPageViews(makePages(n));
    s->setFrame(Rect(0, 0, width, kHeight));
    return s;
  }

  static platform::ScrollView& area(qmxMutilScrollView& s) {
    return dynamic_cast<platform::ScrollView&>(*s.subviews().front());
  }

  // The page filling the scroll area where it rests, or -1.
  static int64_t pageInView(qmxMutilScrollView& s) {
    const double x = area(s).contentOffset().x;
    const double w = s.bounds().width();
    int64_t found = -1;
    for (size_t i = 0; i < s.pageViews().size(); ++i) {
      const Rect f = s.pageViews()[i]->frame();
      if (f.minX() == x && f.width() == w && s.pageViews()[i]->superview().get() == &area(s)) {
        if (found != -1) return -2;  // two pages on top of each other
        found = static_cast<int64_t>(i);
      }
    }
    return found;
  }

  // The index of the page whose frame starts at x, or -1.
  static int64_t pageAt(qmxMutilScrollView& s, double x) {
    for (size_t i = 0; i < s.pageViews().size(); ++i)
      if (s.pageViews()[i]->frame().minX() == x) return static_cast<int64_t>(i);
    return -1;
  }

  // A finger moves the content by more than half a page and lets go slowly: 'L' brings
  // in the page on the left, 'R' the one on the right; the paging then settles.
  void swipe(qmxMutilScrollView& s, char side) {
    const double w = s.bounds().width();
    area(s).drag(Point{side == 'L' ? 0.6 * w : -0.6 * w, 0});
    clock.advance(1);
  }

  static int64_t indicatorPage(qmxMutilScrollView& s) {
    return s.bUseSysPageControl() ? s.sysPageControl()->currentPage() : s.pageControl()->page();
  }

  testsupport::ManualClock clock;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(qmxMutilScrollViewTest, LoopingTurnsWrapBothWaysAndRecentreOnTheMiddleSlot) {
  struct Case {
    int pages;
    const char* swipes;
    Pages want;
  };
  const Case cases[] = {
      {5, "L", {4}},     {5, "R", {1}},         {5, "RRRRR", {1, 2, 3, 4, 0}}, {5, "LLRR", {4, 3, 4, 0}},
      {4, "LL", {3, 2}}, {3, "LLL", {2, 1, 0}}, {3, "RR", {1, 2}},
  };
  // Phone and tablet widths: pages outside the slots must leave the content whatever
  // the width.
  for (double width : {320.0, 768.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.pages) + " pages " + c.swipes + " width " + std::to_string(width));
      recorder->pages.clear();
      auto s = scroller(c.pages, true, width);
      for (const char* p = c.swipes; *p; ++p) {
        SCOPED_TRACE(*p);
        const int64_t before = s->nCurPage();
        swipe(*s, *p);
        const int64_t n = c.pages;
        EXPECT_EQ(s->nCurPage(), (before + (*p == 'L' ? n - 1 : 1)) % n);
        EXPECT_EQ(area(*s).contentOffset().x, width);
        EXPECT_EQ(area(*s).contentSize().width, 3 * width);
        EXPECT_EQ(pageInView(*s), s->nCurPage());
        EXPECT_EQ(indicatorPage(*s), s->nCurPage());
        EXPECT_EQ(pageAt(*s, 0), (s->nCurPage() + n - 1) % n);
        EXPECT_EQ(pageAt(*s, 2 * width), (s->nCurPage() + 1) % n);
        for (int64_t i = 0; i < n; ++i) {
          const Rect f = s->pageViews()[static_cast<size_t>(i)]->frame();
          if (f.maxX() <= 0) continue;  // moved out of the content
          EXPECT_TRUE(f.minX() == 0 || f.minX() == width || f.minX() == 2 * width) << "page " << i << " at " << f.minX();
        }
      }
      EXPECT_EQ(recorder->pages, c.want);
    }
  }
}

// Five pages in a loop on page 0: page 4 left, page 1 right, pages 2 and 3 waiting at
// x = -320; a swipe left makes page 4 current, recentres and tells the delegate. On a
// wider screen the waiting pages go their own width out, clear of the left slot.
TEST_F(qmxMutilScrollViewTest, FivePagesInALoopWaitAtTheFixedPlaceOrFurther) {
  for (double width : {320.0, 768.0}) {
    SCOPED_TRACE(width);
    recorder->pages.clear();
    auto s = scroller(5, true, width);
    EXPECT_EQ(pageAt(*s, 0), 4);
    EXPECT_EQ(pageAt(*s, width), 0);
    EXPECT_EQ(pageAt(*s, 2 * width), 1);
    // The host made the pages 50 x 50; the waiting ones keep their y and size.
    for (size_t i : {2u, 3u}) EXPECT_EQ(s->pageViews()[i]->frame(), Rect(-320, 0, 50, 50)) << i;
    swipe(*s, 'L');
    EXPECT_EQ(s->nCurPage(), 4);
    EXPECT_EQ(area(*s).contentOffset().x, width);
    EXPECT_EQ(recorder->pages, Pages{4});
    // Page 1 has been in a slot: a page as wide as the screen waits its width out.
    EXPECT_EQ(s->pageViews()[1]->frame().minX(), std::min(-320.0, -width));
  }
}

TEST_F(qmxMutilScrollViewTest, FivePagesInALoopKeepTwoPagesOutOfTheContent) {
  auto s = scroller(5, true, 768);
  // Pages 2 and 3 come into the slots and leave them again.
  swipe(*s, 'R');
  swipe(*s, 'R');
  swipe(*s, 'L');
  swipe(*s, 'L');
  EXPECT_EQ(pageAt(*s, 0), 4);
  EXPECT_EQ(pageAt(*s, 768), 0);
  EXPECT_EQ(pageAt(*s, 2 * 768), 1);
  for (size_t i : {2u, 3u}) {
    const Rect f = s->pageViews()[i]->frame();
    EXPECT_LE(f.maxX(), 0) << "page " << i << " reaches into the left slot";
  }
}

// Two pages in a loop: the content is two slots wide and rests on the second, the other
// page is placed in the right slot last; every turn is a swipe left, which wraps, and the
// other page moves into the left slot as it comes into view instead of an empty slot.
TEST_F(qmxMutilScrollViewTest, TwoPagesInALoopTurnByTheLeftSlotOnly) {
  struct Case {
    const char* swipes;
    Pages want;
  };
  const Case cases[] = {{"L", {1}}, {"LL", {1, 0}}, {"R", {}}, {"LRL", {1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swipes);
    recorder->pages.clear();
    auto s = scroller(2, true);
    EXPECT_EQ(area(*s).contentSize().width, 640);
    EXPECT_EQ(area(*s).contentOffset().x, 320);
    EXPECT_EQ(pageAt(*s, 640), 1);
    EXPECT_EQ(pageAt(*s, 0), -1);
    for (const char* p = c.swipes; *p; ++p) {
      swipe(*s, *p);
      EXPECT_EQ(area(*s).contentOffset().x, 320);
      EXPECT_EQ(pageInView(*s), s->nCurPage());
      EXPECT_EQ(indicatorPage(*s), s->nCurPage());
    }
    EXPECT_EQ(recorder->pages, c.want);
  }
  auto s = scroller(2, true);
  auto& a = area(*s);
  ASSERT_TRUE(a.beginDragging());
  a.dragBy(Point{100.0, 0});
  EXPECT_EQ(pageAt(*s, 0), 1) << "the slot coming into view holds page 1, not nothing";
  a.endDragging(Point{});
  clock.advance(1);
}

// Outside loop mode: fewer than three pages sit in order; three or more fill slots at 0,
// W and 2W around the current page (the left one empty on page 0), pages in no slot wait
// out of the content, and the content is at most three slots wide, so only the pages
// in the slots at layout can be reached. The view rests on the current page; the
// indicator shows nCurPage - 1 (not below 0) until a drag settles, then the page shown.
TEST_F(qmxMutilScrollViewTest, WithoutLoopingPagesFillTheSlotsAroundTheCurrentPage) {
  struct Case {
    const char* why;
    int pages;
    int64_t start;
    std::vector<int64_t> slots;  // pages at 0, W, 2W after layout (-1: empty)
    int64_t indicator;           // after layout
    const char* swipes;
    Pages want;
  };
  const Case cases[] = {
      {"two pages from the first", 2, 0, {0, 1, -1}, 0, "RL", {1, 0}},
      {"two pages from the second: the indicator lags until a drag", 2, 1, {0, 1, -1}, 0, "R", {1}},
      {"three pages from the middle reach both ends", 3, 1, {0, 1, 2}, 0, "LRR", {0, 1, 2}},
      {"three pages from the first: page 0 in the middle slot", 3, 0, {-1, 0, 1}, 0, "RRL", {1, 1, 0}},
      {"the empty left slot is no page", 3, 0, {-1, 0, 1}, 0, "L", {}},
      {"five pages: only the slots are reached", 5, 0, {-1, 0, 1}, 0, "RRR", {1, 1, 1}},
      {"five pages from the fourth", 5, 3, {2, 3, 4}, 2, "LLR", {2, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    recorder->pages.clear();
    auto s = scroller(c.pages, false, 320, c.start);
    EXPECT_EQ(area(*s).contentSize().width, 320.0 * std::min(c.pages, 3));
    EXPECT_EQ((std::vector<int64_t>{pageAt(*s, 0), pageAt(*s, 320), pageAt(*s, 640)}), c.slots);
    for (int64_t i = 0; i < c.pages; ++i) {
      if (std::find(c.slots.begin(), c.slots.end(), i) == c.slots.end()) {
        EXPECT_EQ(s->pageViews()[static_cast<size_t>(i)]->frame().minX(), -320) << "page " << i;
      }
    }
    EXPECT_EQ(pageInView(*s), c.start);
    EXPECT_EQ(indicatorPage(*s), c.indicator);
    for (const char* p = c.swipes; *p; ++p) {
      SCOPED_TRACE(*p);
      swipe(*s, *p);
      EXPECT_EQ(pageInView(*s), s->nCurPage());
      if (!recorder->pages.empty()) {
        EXPECT_EQ(indicatorPage(*s), s->nCurPage());
      }
    }
    EXPECT_EQ(recorder->pages, c.want);
  }
}

TEST_F(qmxMutilScrollViewTest, ALimitedLoopTurnsWithinItsPositionsAndSpringsBackWhenRefused) {
  struct Case {
    const char* why;
    int64_t maxCount;
    const char* swipes;
    Pages want;
  };
  const Case cases[] = {
      {"nothing before the start", 3, "L", {}},
      {"two steps on", 3, "RR", {1, 2}},
      {"a third step is refused", 3, "RRR", {1, 2}},
      {"back after a refusal", 3, "RRRL", {1, 2, 1}},
      {"back to the start page", 3, "RL", {1, 0}},
      {"not before the start on the way back", 3, "RLL", {1, 0}},
      {"the whole range twice", 3, "RRRLLLRR", {1, 2, 1, 0, 1, 2}},
      {"a limit of one position turns nothing", 1, "RL", {}},
      {"no limit set turns nothing", 0, "LR", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    recorder->pages.clear();
    auto s = scroller(5, true);
    s->setBLoopScroll(false);
    s->setNMaxCount(c.maxCount);
    s->setFrame(s->frame());
    for (const char* p = c.swipes; *p; ++p) {
      swipe(*s, *p);
      EXPECT_EQ(area(*s).contentOffset().x, 320) << "rests on the current page";
      EXPECT_EQ(pageInView(*s), s->nCurPage());
      EXPECT_EQ(indicatorPage(*s), s->nCurPage());
    }
    EXPECT_EQ(recorder->pages, c.want);
  }
}

TEST_F(qmxMutilScrollViewTest, NoPagesOrOnePageNeverTurnAndNeverReportAnotherPage) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    recorder->pages.clear();
    auto none = scroller(0, loop);
    for (char side : {'L', 'R'}) swipe(*none, side);
    none->scrollToIndex(0, false);
    none->scrollToView(View::create(), false);
    EXPECT_EQ(none->nCurPage(), 0);
    EXPECT_TRUE(recorder->pages.empty());
    EXPECT_EQ(area(*none).contentOffset().x, 0);

    auto one = scroller(1, loop);
    EXPECT_EQ(pageInView(*one), 0);
    for (char side : {'L', 'R'}) {
      swipe(*one, side);
      EXPECT_EQ(one->nCurPage(), 0);
      EXPECT_EQ(pageInView(*one), 0);
    }
    for (int64_t page : recorder->pages) EXPECT_EQ(page, 0);
  }
}

TEST_F(qmxMutilScrollViewTest, PagesReplacedWhileShownAreLaidOutAtOnce) {
  struct Case {
    const char* why;
    bool loop;
    int before;
    int64_t start;
    const char* swipes;  // to the page shown when the pages change
    int after;
    int64_t wantPage;
  };
  const Case cases[] = {
      {"fewer pages than the current index", false, 5, 3, "R", 2, 0},
      {"fewer pages in a loop", true, 5, 0, "RRR", 3, 0},
      {"the current index still exists", true, 2, 0, "L", 4, 1},
      {"pages added to a single page", false, 1, 0, "", 3, 0},
      {"all pages taken away", true, 3, 0, "R", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto s = scroller(c.before, c.loop, 320, c.start);
    const auto old = s->pageViews();
    for (const char* p = c.swipes; *p; ++p) swipe(*s, *p);
    s->setPageViews(makePages(c.after));
    for (const auto& page : old) EXPECT_EQ(page->superview(), nullptr);
    EXPECT_EQ(s->nCurPage(), c.wantPage);
    EXPECT_EQ(indicatorPage(*s), c.wantPage);
    if (c.after == 0) {
      EXPECT_TRUE(area(*s).subviews().empty());
      continue;
    }
    EXPECT_EQ(pageInView(*s), c.wantPage);
    // And paging goes on over the new pages.
    recorder->pages.clear();
    swipe(*s, 'R');
    const int64_t next = c.loop ? (c.wantPage + 1) % c.after : std::min<int64_t>(c.wantPage + 1, c.after - 1);
    EXPECT_EQ(recorder->pages, Pages{next});
    EXPECT_EQ(pageInView(*s), next);
  }
}

TEST_F(qmxMutilScrollViewTest, ScrollingToAViewOrIndexShowsThatPage) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    recorder->pages.clear();
    auto s = scroller(5, loop);
    s->scrollToView(s->pageViews()[3], true);
    EXPECT_EQ(s->nCurPage(), 3);
    EXPECT_EQ(pageInView(*s), 3);
    EXPECT_EQ(indicatorPage(*s), 0) << "the indicator follows at the next drag";
    s->scrollToView(s->pageViews()[3], false);  // current already
    s->scrollToView(View::create(), false);     // not a page
    EXPECT_EQ(recorder->pages, Pages{3});

    for (int64_t bad : {-1, 5, 99}) s->scrollToIndex(bad, false);
    EXPECT_EQ(s->nCurPage(), 3);
    s->scrollToIndex(1, false);
    EXPECT_EQ(s->nCurPage(), 1);
    EXPECT_EQ(pageInView(*s), 1);
    EXPECT_EQ(indicatorPage(*s), 0);
    EXPECT_EQ(recorder->pages, Pages{3}) << "the caller of scrollToIndex is not told";
    swipe(*s, 'R');
    EXPECT_EQ(recorder->pages, (Pages{3, 2}));
    EXPECT_EQ(indicatorPage(*s), 2);
  }
}

// Outside loop mode a page already in a slot is only scrolled to: the current page, the
// indicator and the delegate follow at the next completed drag.
TEST_F(qmxMutilScrollViewTest, ScrollingToAnIndexInASlotLeavesTheCurrentPageToTheNextDrag) {
  auto s = scroller(3, false, 320, 1);
  s->scrollToIndex(2, false);
  EXPECT_EQ(area(*s).contentOffset().x, 640);
  EXPECT_EQ(s->nCurPage(), 1);
  EXPECT_EQ(indicatorPage(*s), 0);
  EXPECT_TRUE(recorder->pages.empty());
  swipe(*s, 'L');
  EXPECT_EQ(recorder->pages, Pages{1});
  EXPECT_EQ(indicatorPage(*s), 1);
}

TEST_F(qmxMutilScrollViewTest, EachConstructorPicksItsIndicatorAndHidingGivesThePagesTheStrip) {
  struct Case {
    const char* why;
    bool platformIndicator;
    bool hide;
  };
  const Case cases[] = {
      {"pattern indicator", false, false},
      {"pattern indicator hidden", false, true},
      {"platform indicator", true, false},
      {"platform indicator hidden", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto s = c.platformIndicator ? qmxMutilScrollView::init() : qmxMutilScrollView::initWithFrame(Rect(0, 0, 320, 10));
    EXPECT_EQ(s->bUseSysPageControl(), c.platformIndicator);
    s->setHidePagecontrol(c.hide);
    s->setPageViews(makePages(4));
    s->setFrame(Rect(0, 0, 320, kHeight));
    const double strip = c.hide ? 0 : qmxMutilScrollView::kIndicatorHeight;
    EXPECT_EQ(s->pageViews()[0]->frame().height(), kHeight - strip);
    const View& shown = c.platformIndicator ? static_cast<View&>(*s->sysPageControl()) : *s->pageControl();
    const View& other = c.platformIndicator ? static_cast<View&>(*s->pageControl()) : *s->sysPageControl();
    EXPECT_EQ(shown.isHidden(), c.hide);
    EXPECT_TRUE(other.isHidden());
    EXPECT_EQ(shown.frame(), Rect(105, kHeight - strip, 110, strip));
    if (c.platformIndicator) {
      EXPECT_EQ(s->sysPageControl()->numberOfPages(), 4);
    }
    s->setQmxdelegate(recorder);
    swipe(*s, 'R');
    EXPECT_EQ(indicatorPage(*s), 1);
  }
}

// A screen that closes the scroller when a page appears (the last page of a guide).
class Closer : public qmxMutilScrollViewDelegate {
 public:
  std::shared_ptr<qmxMutilScrollView> scroller;
  Pages pages;
  void qmxMutilPageViewDidAppear(int64_t page) override {
    pages.push_back(page);
    scroller->removeFromSuperview();
    scroller.reset();
  }
};

TEST_F(qmxMutilScrollViewTest, ADelegateMayLetGoOfTheScrollerWhenTold) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    auto holder = View::create(Rect(0, 0, 320, 480));
    auto closer = std::make_shared<Closer>();
    {
      auto s = scroller(4, loop);
      s->setQmxdelegate(closer);
      holder->addSubview(s);
      closer->scroller = s;
    }
    std::weak_ptr<qmxMutilScrollView> weak = closer->scroller;
    swipe(*closer->scroller, 'R');
    EXPECT_EQ(closer->pages, Pages{1});
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(holder->subviews().empty());

    auto s = scroller(4, loop);
    s->setQmxdelegate(closer);
    holder->addSubview(s);
    closer->scroller = s;
    const auto third = s->pageViews()[2];
    weak = s;
    s.reset();
    closer->pages.clear();
    closer->scroller->scrollToView(third, false);
    EXPECT_EQ(closer->pages, Pages{2});
    EXPECT_TRUE(weak.expired());
  }
}

TEST_F(qmxMutilScrollViewTest, AnEmptyFrameIsRefused) {
  auto s = scroller(3, false);
  for (const Rect& r : {Rect(0, 0, 0, 0), Rect(10, 10, 0, 50), Rect(10, 10, 50, 0), Rect::null()}) {
    s->setFrame(r);
    EXPECT_EQ(s->frame(), Rect(0, 0, 320, kHeight));
  }
  EXPECT_EQ(pageInView(*s), 0);
}

TEST_F(qmxMutilScrollViewTest, PlatformIndicatorColoursFollowTheSkin) {
  struct Case {
    int skin;
    double other, current;
  };
  const Case cases[] = {{0, 0.3, 0.9}, {1, 0.5, 0.0}, {2, 0.5, 0.0}};
  const int saved = g_nSkinType.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    g_nSkinType = c.skin;
    auto s = qmxMutilScrollView::init();
    EXPECT_EQ(s->sysPageControl()->pageIndicatorTintColor(), platform::Color::white(c.other, 0.5));
    EXPECT_EQ(s->sysPageControl()->currentPageIndicatorTintColor(), platform::Color::white(c.current, 0.5));
  }
  g_nSkinType = saved;
}

}  // namespace
