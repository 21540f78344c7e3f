/*
 * Checks how a page indicator turns a pattern string into a row of marks, one per character, and
 * how it follows taps. The fixture registers images by one-letter key and sets a delegate that
 * records the reported pages. Tests set a pattern and a page, then look at the images of a
 * recorded drawing or at the dots, which are built at layout and not when the pattern is set.
 */
#include "Vantel/qmxtablelist/qmxPageControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::RecordingContext;
using platform::Size;

// Keeps reported pages in order, repeats and out-of-range values included, so an empty list proves
// that nothing was reported.
class Recorder : public qmxPageControlDelegate {
 public:
  std::vector<int64_t> pages;
  void qmxPageControl_didUpdateTpPage(qmxPageControl&, int64_t page) override { pages.push_back(page); }
};

class qmxPageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control = platform::View::create<qmxPageControl>(Rect(0, 0, 110, 15));
    control->setDelegate(recorder);
    // "a": small round marks, "b": a wide mark for the last page, "n": no highlighted image.
    control->setImage(aNormal, aHigh, "a");
    control->setImage(bNormal, bHigh, "b");
    control->setImage(nNormal, nullptr, "n");
    control->setImage(aNormal, aHigh, "a");  // the centring takes the last registered size: 8 x 8
  }
  // The application object is shared, so a window shown by one test would otherwise still be there
  // for the next.
  void TearDown() override { platform::Application::shared()->removeAllWindows(); }

  // The images drawn, in order, with where they went.
  std::vector<RecordingContext::Operation> drawnImages() {
    // Drawing also brings a pending layout up to date: callers set a pattern and come straight
    // here without layoutIfNeeded.
    RecordingContext recording;
    platform::drawViewTree(*control, recording);
    return recording.operationsOf(RecordingContext::Kind::Image);
  }

  std::shared_ptr<const Image> aNormal = Image::withColor(Color::gray(), Size{8, 8});
  std::shared_ptr<const Image> aHigh = Image::withColor(Color::whiteColor(), Size{8, 8});
  std::shared_ptr<const Image> bNormal = Image::withColor(Color::gray(), Size{20, 10});
  std::shared_ptr<const Image> bHigh = Image::withColor(Color::red(), Size{20, 10});
  std::shared_ptr<const Image> nNormal = Image::withColor(Color::darkGray(), Size{6, 6});
  std::shared_ptr<qmxPageControl> control;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(qmxPageControlTest, DrawsOneMarkPerPatternCharacterCentredWithTheCurrentOneHighlighted) {
  struct Dot {
    // Compared by address, so the drawn image must be the very object that was registered.
    const Image* image;
    Rect rect;
  };
  const Image* an = aNormal.get();
  const Image* ah = aHigh.get();
  const Image* bn = bNormal.get();
  const Image* bh = bHigh.get();
  const Image* nn = nNormal.get();
  // Traced for "aab": three slots of 15 and two gaps of 5 make 55, so the row starts at (110 - 55)
  // / 2 = 27.5. The next marks are at 27.5 + 8 + 5 = 40.5 and at 53.5; y is (15 - 8) / 2 = 3.5
  // even for the mark 10 high. In "axa" the middle mark has width 0, so the last one lands at 40.5
  // + 5 = 45.5.
  struct Case {
    const char* why;
    const char* pattern;
    int64_t page;
    std::vector<Dot> want;
  };
  // The row is centred as if every mark were max(8, 15) = 15 wide; marks advance by
  // their own width + 5, and sit centred on the height of the last registered image.
  const Case cases[] = {
      {"empty pattern shows nothing", "", 0, {}},
      {"empty pattern, any page", "", 3, {}},
      {"one page", "a", 0, {{ah, Rect(47.5, 3.5, 8, 8)}}},
      {"four small marks start at 17.5 and step 13",
       "aaaa",
       2,
       {{an, Rect(17.5, 3.5, 8, 8)}, {an, Rect(30.5, 3.5, 8, 8)}, {ah, Rect(43.5, 3.5, 8, 8)}, {an, Rect(56.5, 3.5, 8, 8)}}},
      {"a distinct last page", "aab", 2,
       {{an, Rect(27.5, 3.5, 8, 8)}, {an, Rect(40.5, 3.5, 8, 8)}, {bh, Rect(53.5, 3.5, 20, 10)}}},
      {"a key without images is an empty mark that still counts", "axa", 0,
       {{ah, Rect(27.5, 3.5, 8, 8)}, {an, Rect(45.5, 3.5, 8, 8)}}},
      {"a mark without a highlighted image shows its normal one", "na", 0,
       {{nn, Rect(37.5, 3.5, 6, 6)}, {an, Rect(48.5, 3.5, 8, 8)}}},
      {"a page outside the pattern highlights nothing", "ab", 5,
       {{an, Rect(37.5, 3.5, 8, 8)}, {bn, Rect(50.5, 3.5, 20, 10)}}},
      {"a negative page highlights nothing", "aa", -1, {{an, Rect(37.5, 3.5, 8, 8)}, {an, Rect(50.5, 3.5, 8, 8)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    control->setPattern(c.pattern);
    control->setPage(c.page);
    const auto drawn = drawnImages();
    ASSERT_EQ(drawn.size(), c.want.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(drawn[i].image, c.want[i].image);
      EXPECT_EQ(drawn[i].rect, c.want[i].rect);
    }
    // Marks without an image count too: "axa" draws two images but has 3 pages.
    EXPECT_EQ(control->numberOfPages(), static_cast<int64_t>(std::string(c.pattern).size()));
  }
}

TEST_F(qmxPageControlTest, EverySetPageIsReportedAlsoOutsideThePattern) {
  control->setPattern("aaa");
  for (int64_t page : {1, 1, 7, -2, 0}) control->setPage(page);
  EXPECT_EQ(recorder->pages, (std::vector<int64_t>{1, 1, 7, -2, 0}));
  EXPECT_EQ(control->page(), 0);
}

TEST_F(qmxPageControlTest, APatternShowsAtTheNextLayoutAndRemoveAllObjectsClearsEverything) {
  control->setPattern("aa");
  EXPECT_TRUE(control->dots().empty()) << "the dots wait for the layout";
  control->layoutIfNeeded();
  EXPECT_EQ(control->dots().size(), 2u);

  control->setPage(1);
  control->removeAllObjects();
  EXPECT_EQ(control->pattern(), "");
  EXPECT_EQ(control->page(), 0);
  EXPECT_TRUE(control->subviews().empty());
  EXPECT_TRUE(drawnImages().empty());

  // Without images a new pattern shows empty marks only, until images come back.
  control->setPattern("a");
  EXPECT_TRUE(drawnImages().empty());
  // The pattern is not set again: registering the image is enough for the next drawing to show it.
  control->setImage(aNormal, aHigh, "a");
  EXPECT_EQ(drawnImages().size(), 1u);
}

TEST_F(qmxPageControlTest, ATapOnAMarkTurnsToItsPageAndATapBesideTheMarksChangesNothing) {
  auto window = platform::View::create<platform::Window>();
  window->makeKeyAndVisible();
  control->setFrame(Rect(100, 200, 110, 15));
  control->setUserInteractionEnabled(true);
  window->addSubview(control);
  control->setPattern("aaaa");
  control->setPage(1);
  recorder->pages.clear();
  auto tap = platform::GestureRecognizer::create<platform::TapGestureRecognizer>();
  tap->addTarget(control, "tapped:");
  control->addGestureRecognizer(tap);

  struct Case {
    const char* why;
    double x, y;  // in the indicator
    int64_t wantPage;
    std::vector<int64_t> wantReported;
  };
  // Marks at x 17.5, 30.5, 43.5 and 56.5, 8 wide, y 3.5 to 11.5.
  const Case cases[] = {
      {"on the first mark", 21, 7, 0, {0}},
      {"on the last mark", 60, 7, 3, {3}},
      {"on the current mark again", 60, 7, 3, {3}},
      {"in the gap between two marks", 28, 7, 3, {}},
      {"left of the row", 5, 7, 3, {}},
      {"right of the row", 100, 7, 3, {}},
      {"above a mark", 34, 1, 3, {}},
      {"on the third mark", 47, 10, 2, {2}},
  };
  // The cases build on each other: a miss expects the page left by the last hit, so their order
  // matters. Point (28, 7) misses because the first mark ends at 25.5 and the second starts at
  // 30.5; (34, 1) is within the second mark's width but above its top at 3.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    recorder->pages.clear();
    // Turns indicator coordinates into window ones: with the frame at (100, 200), (21, 7) becomes
    // (121, 207).
    window->tap(control->convertPointTo(platform::Point{c.x, c.y}, nullptr));
    EXPECT_EQ(control->page(), c.wantPage);
    EXPECT_EQ(recorder->pages, c.wantReported);
    ASSERT_EQ(control->dots().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(control->dots()[i]->image(), static_cast<int64_t>(i) == c.wantPage ? aHigh : aNormal) << i;
  }
}

TEST_F(qmxPageControlTest, ARecogniserOnAMarkTurnsToThatMarksPage) {
  control->setPattern("aaa");
  // dots() is empty until a layout, so the index 2 below needs this call.
  control->layoutIfNeeded();
  auto tap = platform::GestureRecognizer::create<platform::TapGestureRecognizer>();
  control->dots()[2]->addGestureRecognizer(tap);
  // Called directly, with no window or touch point: the page comes from the place in dots() of the
  // view that holds the recogniser.
  control->tapped(*tap);
  EXPECT_EQ(control->page(), 2);
  EXPECT_EQ(recorder->pages, (std::vector<int64_t>{2}));

  // A recogniser on some other view is no tap on the indicator.
  auto elsewhere = platform::GestureRecognizer::create<platform::TapGestureRecognizer>();
  auto other = platform::View::create(Rect(0, 0, 10, 10));
  other->addGestureRecognizer(elsewhere);
  control->tapped(*elsewhere);
  // Attached to no view at all, which must also leave page and reports unchanged.
  auto loose = platform::GestureRecognizer::create<platform::TapGestureRecognizer>();
  control->tapped(*loose);
  EXPECT_EQ(control->page(), 2);
  EXPECT_EQ(recorder->pages, (std::vector<int64_t>{2}));
}

}  // namespace
