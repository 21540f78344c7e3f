/*
 * Checks a paged guide that slides over the key window: its layout, its showing and leaving, and
 * its animated page. The fixture fills a temporary bundle and puts slides and GIF frames on a
 * manual clock. Layout tests build a fresh guide under their own screen, while the showing tests
 * share one guide that outlives them and must be taken out of the window afterwards. A drag is
 * imitated by setting the scroll offset first and then calling the scroll delegate method. Slides
 * last 0.4 seconds, so the clock steps stop just before, at or halfway to that mark.
 */
#include "Vantel/widgets/PavoGuideViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kestrum/base/qmxUINavigationController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Bundle.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Environment.h"
#include "platform/ui/GifImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::Value;

platform::Environment phone(platform::Size screen, double scale, const std::string& version = "9.0") {
  platform::Environment e;
  e.screenSize = screen;
  e.screenScale = scale;
  e.systemVersion = version;
  return e;
}

// Stands under the guide as the navigation root and counts how often it is told that it went out
// of sight.
class Screen : public platform::ViewController {
 public:
  int disappeared = 0;
  void viewDidDisappear(bool animated) override {
    (void)animated;
    ++disappeared;
  }
};

// Colours of the animated page's frames, and their delays in the file.
const Color kFrameColours[] = {Color::rgba(1, 0, 0), Color::rgba(0, 1, 0), Color::rgba(0, 0, 1)};
// Unequal delays let a timeline tell a running sum from a fixed step: the sums are 0.3, 0.9 and
// 1.8 seconds.
const double kFrameDelays[] = {0.3, 0.6, 0.9};

// The guide from sharedGuide() carries its names, block and position from one test to the next, so
// whatever a test changes on it has to be undone in TearDown.
class PavoGuideViewControllerTest : public ::testing::Test {
 protected:
  // The bundle's files are written before a test asks for a guide, because the pages look for
  // their images there.
  void SetUp() override {
    writeVersion("4.2.1");
    // Of the five default pages, the first alone gets an image here; a test that needs another one
    // writes it itself.
    writeImage("qmxStart_step1-568h.png", {320, 548});
    writeImage("qmxStartBtn_nor.png", {200, 60});
    std::vector<platform::GifFrame> frames;
    // Frames of one solid colour can be told apart by the single pixel at (0, 0).
    for (int i = 0; i < 3; ++i) frames.push_back({platform::Image::withColor(kFrameColours[i], {8, 8}), kFrameDelays[i]});
    const platform::Data gif = platform::GifImage::encode(frames);
    app_.writeBundleFile("image/anim.gif", std::string(gif.begin(), gif.end()));
    // The guide attaches itself to the key window, so one has to exist before show() is called.
    window_ = platform::View::create<platform::Window>();
    window_->makeKeyAndVisible();
    screen_ = std::make_shared<Screen>();
    navigation_ = platform::NavigationController::withRoot(screen_);
    // The global is a weak pointer; navigation_ is what keeps the controller alive during the
    // test.
    g_navigationController = navigation_;
  }
  void TearDown() override {
    // The shared guide outlives the test: let it leave the window.
    auto guide = PavoGuideViewController::sharedGuide();
    // A hide is ignored while a slide runs, so this second first lets a 0.4 second slide end. The
    // second advance then completes the slide out that hide() starts.
    clock_.advance(1);
    PavoGuideViewController::hide();
    clock_.advance(1);
    // The blocks set by the tests capture a local counter by reference. The shared guide must let
    // go of them, or a later test could call into a counter that no longer exists.
    guide->setBlockcomple(nullptr);
    guide->setImageNameArray({});
    g_navigationController = std::weak_ptr<platform::NavigationController>();
    platform::Window::setKeyWindow(nullptr);
    platform::Application::shared()->removeAllWindows();
  }

  // A failed ASSERT here returns from this helper alone, not from SetUp.
  void writeVersion(const std::string& version) {
    ASSERT_TRUE(platform::PropertyList::writeXml(Value(platform::Dictionary{{"CFBundleVersion", version}}),
                                                 app_.mainBundle() + "/Info.plist"));
    // Bundle::main() is asked for once under another folder before the real path is set again, so
    // the next request follows a change of path and does not find the same one as before.
    platform::AppFolders::setMainBundle(app_.home());
    platform::Bundle::main();
    platform::AppFolders::setMainBundle(app_.mainBundle());
  }
  void writeImage(const std::string& name, platform::Size size) {
    const auto png = platform::Image::withColor(Color::rgba(0.2, 0.5, 0.8), size)->pngData();
    app_.writeBundleFile("image/" + name, std::string(png.begin(), png.end()));
  }

  // Pages are found by tag, kPageTagBase plus the index from 0. The result is null when no view
  // has that tag or when it is not an image view.
  static std::shared_ptr<platform::ImageView> page(PavoGuideViewController& guide, int64_t i) {
    return std::dynamic_pointer_cast<platform::ImageView>(
        guide.pageScroll()->viewWithTag(i + PavoGuideViewController::kPageTagBase));
  }
  // The user lets a drag come to rest on page `i`.
  static void restOn(PavoGuideViewController& guide, double x) {
    // The argument is an offset in points, not an index: page i of a 320-point guide rests at 320
    // * i. The offset must be set before the callback, which works out the page from it.
    guide.pageScroll()->setContentOffset({x, 0});
    guide.scrollViewDidEndDecelerating(*guide.pageScroll());
  }
  // A view without an image gives a default pixel, so a comparison fails instead of reading
  // through a null pointer.
  static platform::Image::Pixel pixelOf(const std::shared_ptr<platform::ImageView>& view) {
    return view->image() ? view->image()->pixelAt(0, 0) : platform::Image::Pixel{};
  }
  // The expected colour takes the same way through Image as the frames do, so both sides are
  // rounded alike and can be compared exactly.
  static platform::Image::Pixel pixel(const Color& c) {
    return platform::Image::withColor(c)->pixelAt(0, 0);
  }
  static Value defaultsValue(std::string_view key) { return platform::UserDefaults::standard()->objectForKey(key); }

  // Members are built in this order and destroyed in reverse: the bundle is there before the
  // environment and the clock, and goes after the window and the controllers.
  testsupport::TempAppBundle app_;
  platform::Environment::Scope env_{phone({320, 568}, 2)};
  testsupport::ManualClock clock_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<Screen> screen_;
  std::shared_ptr<platform::NavigationController> navigation_;
};

TEST_F(PavoGuideViewControllerTest, PageNamesFollowTheScreenMode) {
  // The "-568h" names go with a screen of 640 x 1136 pixels, not with its size in points: 320 x
  // 568 at scale 2 and 640 x 1136 at scale 1 both qualify, while 320 x 568 at scale 3 is 960 x
  // 1704 pixels and gets the plain names.
  const struct {
    platform::Size screen;
    double scale;
    const char* first;
  } cases[] = {
      {{320, 568}, 2, "qmxStart_step1-568h"}, {{640, 1136}, 1, "qmxStart_step1-568h"},
      {{320, 480}, 2, "qmxStart_step1"},      {{375, 667}, 2, "qmxStart_step1"},
      {{768, 1024}, 1, "qmxStart_step1"},     {{320, 568}, 3, "qmxStart_step1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + std::string(" at ") + std::to_string(c.screen.width) + "@" + std::to_string(c.scale));
    // The names are chosen while the guide is built, so the scope must be in place before
    // initWithNibName().
    platform::Environment::Scope scope(phone(c.screen, c.scale));
    auto guide = PavoGuideViewController::initWithNibName();
    const auto& names = guide->imageNameArray();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], c.first);
    // The suffix belongs to the whole set: the fifth name must carry it exactly when the first
    // does.
    const std::string suffix = std::string(c.first).find("-568h") != std::string::npos ? "-568h" : "";
    EXPECT_EQ(names[4], "qmxStart_step5" + suffix);
    EXPECT_EQ(guide->pagecontroll()->numberOfPages(), 5);
    EXPECT_EQ(guide->view()->backgroundColor(), Color::whiteColor());
  }
}

TEST_F(PavoGuideViewControllerTest, PagesButtonsAndIndicatorArePlaced) {
  // From version 7 the page loses the 20-point status bar, 568 - 20 = 548; on 6.1 it keeps 568.
  // The start button is centred and ends 20 points above the page's bottom: a 200 x 60 image gives
  // x = (320 - 200) / 2 = 60 and y = 548 - 60 - 20 = 468. Without the image it is 320 x 130, at y
  // = 398.
  const struct {
    const char* version;
    bool startImage;
    double height;
    Rect start;
  } cases[] = {
      {"7.0", true, 548, Rect(60, 468, 200, 60)},
      {"6.1", true, 568, Rect(60, 488, 200, 60)},
      {"7.0", false, 548, Rect(0, 548 - 130 - 20, 320, 130)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.startImage ? " with" : " without") + " the start image");
    platform::Environment::Scope scope(phone({320, 568}, 2, c.version));
    // SetUp writes the image once per test, so the case that deletes it has to come last.
    if (!c.startImage) std::remove((app_.bundlePath() + "/image/qmxStartBtn_nor.png").c_str());
    auto guide = PavoGuideViewController::initWithNibName();
    EXPECT_EQ(guide->pageScroll()->frame(), Rect(0, 0, 320, c.height));
    // Five pages side by side, 5 * 320 = 1600 points wide.
    EXPECT_EQ(guide->pageScroll()->contentSize(), (platform::Size{1600, c.height}));
    EXPECT_TRUE(guide->pageScroll()->isPagingEnabled());
    // The 80-point indicator is centred, (320 - 80) / 2 = 120, and starts 30 points above the
    // bottom, so it moves with the page height.
    EXPECT_EQ(guide->pagecontroll()->frame(), Rect(120, c.height - 30, 80, 10));
    EXPECT_FALSE(guide->pagecontroll()->isUserInteractionEnabled());
    for (int64_t i = 0; i < 5; ++i) {
      ASSERT_TRUE(page(*guide, i));
      EXPECT_EQ(page(*guide, i)->frame(), Rect(320.0 * double(i), 0, 320, c.height));
    }
    // Only the first page's image is in the bundle: the others stay black.
    EXPECT_TRUE(page(*guide, 0)->image());
    EXPECT_FALSE(page(*guide, 1)->image());
    const auto& extras = page(*guide, 4)->subviews();
    // The last page holds the check box first and the start button second; the casts below rely on
    // that order.
    ASSERT_EQ(extras.size(), 2u);
    auto check = std::dynamic_pointer_cast<platform::Button>(extras[0]);
    auto start = std::dynamic_pointer_cast<platform::Button>(extras[1]);
    ASSERT_TRUE(check && start);
    // Unlike the start button, the box keeps its place whether the page is 548 or 568 points high.
    EXPECT_EQ(check->frame(), Rect(80, 355, 15, 15));
    EXPECT_TRUE(check->isSelected());
    // The box starts out selected, so one press turns it off.
    guide->pressCheckButton(*check);
    EXPECT_FALSE(check->isSelected());
    EXPECT_EQ(start->frame(), c.start);
    EXPECT_EQ(start->backgroundImageForState(platform::ControlState::Normal) != nullptr, c.startImage);
  }
}

// The last page's artwork draws a round mark and, where the phone's check box leaves room,
// the start of its label. Drawn on a phone and a tablet, the mark stays round and the box
// stands just left of the label, on its line.
TEST_F(PavoGuideViewControllerTest, TheLastPageKeepsItsArtworksShapeAndTheBoxBesideItsLabel) {
  // A 320 x 480 page: a white disc of radius 40 at (160, 150), and the label's first
  // letter, an 8-point red square, at (102, 374), 7 points right of the phone's box.
  platform::CairoContext artwork({320, 480}, 2);
  ASSERT_TRUE(artwork.isValid());
  artwork.fillRect(Rect(0, 0, 320, 480), Color::rgba(0.1, 0.1, 0.2));
  // A corner radius of half the side turns the 80-point square into the disc.
  artwork.fillRect(Rect(120, 110, 80, 80), Color::whiteColor(), 40);
  artwork.fillRect(Rect(102, 374, 8, 8), Color::rgba(1, 0, 0));
  const auto png = artwork.image()->pngData();
  // Neither screen below has 640 x 1136 pixels, so both ask for the name without "-568h"; the
  // "@2x" goes with their scale of 2.
  app_.writeBundleFile("image/qmxStart_step5@2x.png", std::string(png.begin(), png.end()));

  struct Case {
    const char* device;
    platform::Environment environment;
    // A phone's page is 20 points shorter than the artwork it fills.
    double roundWithin;
  };
  platform::Environment tablet = phone({768, 1024}, 2);
  tablet.idiom = platform::Idiom::Pad;
  // On the phone the 480-point artwork fills a 460-point page, so the disc becomes 80 wide and
  // about 76.7 high, a ratio of 1.043 that 0.07 allows. The tablet gets the tighter bound.
  const Case cases[] = {{"phone", phone({320, 480}, 2), 0.07}, {"tablet", tablet, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    platform::Environment::Scope scope(c.environment);
    auto guide = PavoGuideViewController::initWithNibName();
    auto last = page(*guide, 4);
    ASSERT_TRUE(last && last->image());
    auto check = std::dynamic_pointer_cast<platform::Button>(last->subviews().at(0));
    ASSERT_TRUE(check);
    // At scale 1 a pixel of the picture is a point of the page, so the measured extents can be
    // compared directly with the check box's frame, which lies in the same page.
    const auto picture = platform::renderToImage(*last, 1);
    ASSERT_TRUE(picture);
    // The extent of the pixels of a kind.
    const auto extent = [&](auto match) {
      // The bounds start reversed so that the first match sets them all. The upper ones take x + 1
      // and y + 1 to include the pixel itself: columns 120 to 199 give a width of 80.
      double x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
      for (int y = 0; y < picture->pixelHeight(); ++y)
        for (int x = 0; x < picture->pixelWidth(); ++x)
          if (match(picture->pixelAt(x, y))) {
            x0 = std::min<double>(x0, x);
            y0 = std::min<double>(y0, y);
            x1 = std::max<double>(x1, x + 1);
            y1 = std::max<double>(y1, y + 1);
          }
      return Rect(x0, y0, x1 - x0, y1 - y0);
    };
    // The limits leave out the dark ground, about (26, 26, 51), and the start button's blue, about
    // (51, 128, 204), so white finds the disc and red the label.
    const Rect disc = extent([](const platform::Image::Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; });
    const Rect label = extent([](const platform::Image::Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; });
    ASSERT_GT(disc.width(), 0);
    ASSERT_GT(label.width(), 0);
    EXPECT_NEAR(disc.width() / disc.height(), 1.0, c.roundWithin) << "the round mark stays round";
    const Rect box = check->frame();
    EXPECT_LT(box.maxX(), label.minX()) << "the box stands left of its label";
    // The allowed gap grows with the page: a label at 102 allows 18.2 points, and the phone's box,
    // ending at 95, leaves 7.
    EXPECT_LT(label.minX() - box.maxX(), 0.1 * label.minX() + 8) << "and close to it";
    EXPECT_NEAR(box.midY(), label.midY(), 0.25 * label.height()) << "on its line";
    // A box of 15 points beside a letter of 8 is a ratio of 1.875, which must survive the tablet's
    // enlargement.
    EXPECT_NEAR(box.width() / label.width(), 15.0 / 8.0, 0.2) << "as large beside the label as on the phone";
  }
}

TEST_F(PavoGuideViewControllerTest, ShowSlidesInAndHideTakesItAwayOnTheClock) {
  auto guide = PavoGuideViewController::sharedGuide();
  // In portrait the guide waits one page height down, at 548, and comes to rest at 20, below the
  // status bar.
  EXPECT_EQ(guide->offscreenFrame(), Rect(0, 548, 320, 548));
  // Records of earlier animations would add to the count of one expected below.
  platform::Animation::clearRecords();
  PavoGuideViewController::show();
  EXPECT_EQ(guide->view()->superview(), window_);
  EXPECT_TRUE(guide->animating());
  // The frame already has its final value when the slide starts; animating() is what tells that
  // the slide is still under way.
  EXPECT_EQ(guide->view()->frame(), Rect(0, 20, 320, 548));
  const auto records = platform::Animation::recordsFor(*guide->view());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_DOUBLE_EQ(records[0].duration, 0.4);
  EXPECT_TRUE(records[0].changed(*guide->view(), "frame"));
  EXPECT_EQ(screen_->disappeared, 1);

  // Neither a hide nor another show interrupts the slide.
  PavoGuideViewController::hide();
  PavoGuideViewController::show();
  // 0.39 and 0.01 seconds meet the end of the first slide exactly. Had the second show() started
  // the slide anew, the guide would still be animating at 0.4.
  clock_.advance(0.39);
  EXPECT_TRUE(guide->animating());
  clock_.advance(0.01);
  EXPECT_FALSE(guide->animating());
  EXPECT_EQ(guide->nPreIndex(), 0);

  PavoGuideViewController::hide();
  EXPECT_TRUE(guide->animating());
  // The view stays in the window while it slides out and leaves it when the slide ends.
  EXPECT_EQ(guide->view()->superview(), window_);
  clock_.advance(0.4);
  EXPECT_FALSE(guide->animating());
  EXPECT_FALSE(guide->view()->superview());
  // Hidden already: nothing.
  PavoGuideViewController::hide();
  EXPECT_FALSE(guide->animating());

  // Other orientations start from their own side.
  const struct {
    platform::InterfaceOrientation orientation;
    double dx, dy;
  } sides[] = {{platform::InterfaceOrientation::PortraitUpsideDown, 0, -1},
               {platform::InterfaceOrientation::LandscapeRight, -1, 0},
               {platform::InterfaceOrientation::LandscapeLeft, 1, 0}};
  for (const auto& s : sides) {
    platform::Application::shared()->setStatusBarOrientation(s.orientation);
    const Rect on = guide->onscreenFrame();
    const Rect off = guide->offscreenFrame();
    EXPECT_EQ(off.size, on.size);
    EXPECT_EQ(off.origin.x, s.dx ? s.dx * on.width() : on.origin.x);
    EXPECT_EQ(off.origin.y, s.dy ? s.dy * on.height() : on.origin.y);
  }
  // The application object is shared, so a later test would otherwise start in landscape.
  platform::Application::shared()->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
}

TEST_F(PavoGuideViewControllerTest, LeavingRecordsAndCompletesOncePerShowing) {
  int completions = 0;
  PavoGuideViewController::showWithcompletion_([&] { ++completions; });
  auto guide = PavoGuideViewController::sharedGuide();
  clock_.advance(0.4);
  restOn(*guide, 320 * 4);
  ASSERT_EQ(guide->nPreIndex(), 4);

  guide->pressEnterButton(nullptr);
  // The block runs within the press itself, before the slide out has taken any time.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(defaultsValue("firstLaunch"), Value(false));
  // The version comes from the CFBundleVersion that SetUp wrote into the bundle.
  EXPECT_EQ(defaultsValue("lanuchedVersion"), Value("4.2.1"));
  // During the slide out: the start button again and a drag past the last page.
  platform::UserDefaults::standard()->remove("firstLaunch");
  // With both keys removed, a second recording would show up as a value where null is expected.
  platform::UserDefaults::standard()->remove("lanuchedVersion");
  clock_.advance(0.2);
  guide->pressEnterButton(nullptr);
  guide->pageScroll()->setContentOffset({320 * 4 + 40, 0});
  guide->scrollViewDidEndDragging(*guide->pageScroll(), false);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(defaultsValue("firstLaunch").isNull());
  // 0.2 + 0.2 seconds end the slide on time, so the ignored press and drag have not started it
  // again.
  clock_.advance(0.2);
  EXPECT_FALSE(guide->view()->superview());

  // A new showing may be left again, with the block kept.
  PavoGuideViewController::show();
  clock_.advance(0.4);
  restOn(*guide, 320 * 4);
  guide->pageScroll()->setContentOffset({320 * 4 + 40, 0});
  // This drag reports that it will decelerate, the earlier one that it will not; here the guide is
  // left with the flag set.
  guide->scrollViewDidEndDragging(*guide->pageScroll(), true);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(defaultsValue("firstLaunch"), Value(false));
  clock_.advance(0.4);
  EXPECT_FALSE(guide->view()->superview());
}

TEST_F(PavoGuideViewControllerTest, LeavingWhileSlidingInHidesOnceTheSlideEnds) {
  int completions = 0;
  PavoGuideViewController::showWithcompletion_([&] { ++completions; });
  auto guide = PavoGuideViewController::sharedGuide();
  // A quarter of the slide in has passed. The press completes at once, but the hiding has to wait
  // for the slide's end.
  clock_.advance(0.1);
  guide->pressEnterButton(nullptr);
  guide->pressEnterButton(nullptr);
  EXPECT_EQ(completions, 1);
  clock_.advance(0.3);  // slid in: the hiding starts
  EXPECT_TRUE(guide->animating());
  clock_.advance(0.4);
  EXPECT_FALSE(guide->view()->superview());
  EXPECT_EQ(completions, 1);
}

TEST_F(PavoGuideViewControllerTest, DragsEnterOnlyPastTheLastPageOnceReached) {
  auto guide = PavoGuideViewController::sharedGuide();
  PavoGuideViewController::show();
  clock_.advance(0.4);
  int completions = 0;
  // Setting the block on the guide after show() works as well as handing it over with the showing.
  guide->setBlockcomple([&] { ++completions; });
  // The steps run in order on one guide, and their completions are running totals. Leaving takes
  // both a rest on page 4 and a drag beyond its offset of 1280: 1281 leaves, 1270 does not. A rest
  // at 12800 would be page 40 and is held to the last one, 4.
  const struct {
    const char* name;
    double restAt;   // where the previous drag came to rest
    double dragTo;   // where this drag ends
    int64_t page;    // the indicator afterwards
    int completions;
  } steps[] = {
      {"drag on page 2", 320 * 2, 320 * 2 + 50, 2, 0},
      {"back to page 1", 320, 320 - 50, 1, 0},
      {"far beyond the content", 320 * 40, 320 * 4 - 10, 4, 0},
      {"back before the last page", 320 * 3, 320 * 3 + 50, 3, 0},
      {"on the last page again, past it", 320 * 4, 320 * 4 + 1, 4, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    restOn(*guide, s.restAt);
    EXPECT_EQ(guide->pagecontroll()->currentPage(), s.page);
    guide->pageScroll()->setContentOffset({s.dragTo, 0});
    guide->scrollViewDidEndDragging(*guide->pageScroll(), false);
    EXPECT_EQ(completions, s.completions);
  }
  // A page from a scroll view without width, or a negative offset, stays on the pages.
  restOn(*guide, -320 * 2);
  // An offset of -640 lands on page 2, just as 640 would.
  EXPECT_EQ(guide->pagecontroll()->currentPage(), 2);
  auto narrow = PavoGuideViewController::initWithNibName();
  // Without a width there is nothing to divide the offset by; the guide must then stay on page 0,
  // and the end of a drag must pass without trouble.
  narrow->pageScroll()->setFrame(Rect(0, 0, 0, 548));
  restOn(*narrow, 700);
  EXPECT_EQ(narrow->pagecontroll()->currentPage(), 0);
  narrow->scrollViewDidEndDragging(*narrow->pageScroll(), false);
}

TEST_F(PavoGuideViewControllerTest, ShowingAgainStartsAtTheFirstPageWhileTheDotWaitsForAPageChange) {
  auto guide = PavoGuideViewController::sharedGuide();
  PavoGuideViewController::show();
  clock_.advance(0.4);
  restOn(*guide, 320 * 2);
  EXPECT_EQ(guide->pagecontroll()->currentPage(), 2);
  PavoGuideViewController::hide();
  clock_.advance(0.4);
  PavoGuideViewController::show();
  // The pages go back to the start as soon as show() is called, before the slide has ended.
  EXPECT_EQ(guide->pageScroll()->contentOffset(), (platform::Point{0, 0}));
  EXPECT_EQ(guide->pagecontroll()->currentPage(), 2);
  clock_.advance(0.4);
  // The guide's own index is 0 again while the dot still marks 2: the two are kept apart, and the
  // dot follows when a drag rests on a page other than the index.
  EXPECT_EQ(guide->nPreIndex(), 0);
  EXPECT_EQ(guide->pagecontroll()->currentPage(), 2);
  restOn(*guide, 320);
  EXPECT_EQ(guide->pagecontroll()->currentPage(), 1);
}

TEST_F(PavoGuideViewControllerTest, AnimatedPagePlaysAtThriceItsSpeedOnceAndStopsOnHide) {
  auto guide = PavoGuideViewController::sharedGuide();
  // New names replace the pages at once. The one ending in ".gif" becomes the animated page.
  guide->setImageNameArray({"qmxStart_step1-568h", "anim.gif", "qmxStart_step3-568h"});
  ASSERT_EQ(guide->pagecontroll()->numberOfPages(), 3);
  auto gifPage = page(*guide, 1);
  ASSERT_TRUE(gifPage);
  // Before it plays, the page shows the first frame.
  EXPECT_EQ(pixelOf(gifPage), pixel(kFrameColours[0]));
  // With the still picture removed, the first frame seen later can only come from playing.
  gifPage->setImage(nullptr);

  PavoGuideViewController::show();
  clock_.advance(0.4);
  restOn(*guide, 320);
  // Frame i shows at (d0 + ... + di) / 3: 0.1, 0.3 and 0.6 seconds.
  const struct {
    double advance;
    int frame;  // -1: none yet
  } timeline[] = {{0.09, -1}, {0.01, 0}, {0.19, 0}, {0.01, 1}, {0.29, 1}, {0.01, 2}, {5, 2}};
  // The advances add up to 0.09, 0.1, 0.29, 0.3, 0.59, 0.6 and 5.6 seconds, so each frame is
  // checked just before and at its time. The last row shows that the final frame stays and nothing
  // loops.
  for (const auto& t : timeline) {
    clock_.advance(t.advance);
    SCOPED_TRACE(testing::Message() << "at " << clock_.elapsed());
    if (t.frame < 0) {
      EXPECT_FALSE(gifPage->image());
    } else {
      EXPECT_EQ(pixelOf(gifPage), pixel(kFrameColours[t.frame]));
    }
  }
  // Reached again in the same showing: nothing plays.
  gifPage->setImage(nullptr);
  restOn(*guide, 0);
  restOn(*guide, 320);
  // Two seconds would be enough for the whole 0.6-second run, so an empty image means that nothing
  // was started.
  clock_.advance(2);
  EXPECT_FALSE(gifPage->image());

  // A new showing plays it again; hiding drops the frames still to come.
  PavoGuideViewController::hide();
  clock_.advance(0.4);
  PavoGuideViewController::show();
  clock_.advance(0.4);
  restOn(*guide, 320);
  // Stops after the first frame, with those at 0.3 and 0.6 seconds still waiting on the clock.
  clock_.advance(0.1);
  EXPECT_EQ(pixelOf(gifPage), pixel(kFrameColours[0]));
  PavoGuideViewController::hide();
  clock_.advance(2);
  EXPECT_EQ(pixelOf(gifPage), pixel(kFrameColours[0]));
  // Neither a frame nor the end of a slide may be left on the shared clock.
  EXPECT_EQ(platform::Clock::shared().pendingCount(), 0u);
}

TEST_F(PavoGuideViewControllerTest, UnreadableOrStillGifsPlayNothing) {
  // The data begins like a GIF but cannot be decoded, so the page stays without an image.
  app_.writeBundleFile("image/broken.gif", "GIF89a not really");
  const platform::Data still = platform::GifImage::encode({{platform::Image::withColor(kFrameColours[2], {8, 8}), 0.5}});
  app_.writeBundleFile("image/still.gif", std::string(still.begin(), still.end()));
  auto guide = PavoGuideViewController::initWithNibName();
  // The second name differs from the written file in the case of its ending and must still find
  // it.
  guide->setImageNameArray({"broken.gif", "still.GIF", "missing.gif"});
  EXPECT_FALSE(page(*guide, 0)->image());
  EXPECT_EQ(pixelOf(page(*guide, 1)), pixel(kFrameColours[2]));
  // Calls the step that follows a page change directly, without a scroll. The index moves on to 2
  // although none of the pages has anything to play.
  for (int64_t p = 0; p < 3; ++p) guide->didAnimationShow(p);
  EXPECT_EQ(guide->nPreIndex(), 2);
  EXPECT_EQ(platform::Clock::shared().pendingCount(), 0u);
}

}  // namespace
