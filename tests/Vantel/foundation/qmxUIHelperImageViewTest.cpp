/*
 * Checks a help overlay that appears once for each screen class and remembers this, with the
 * application's version, in a property list in the documents folder. The tests call the static
 * show and dismiss functions, then look at the window list, the shared view and the record file.
 * Version, images, environment and clock come from the fixture, and a fade moves on only when the
 * clock is advanced. The shared view survives from test to test, so its help has to be closed
 * before the windows are removed.
 */
#include "Vantel/foundation/qmxUIHelperImageView.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Bundle.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Color;
using platform::Dictionary;
using platform::Rect;
using platform::Value;
using platform::View;

class qmxUIHelperImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSkin_ = g_nSkinType.load();
    g_nSkinType = 0;
    // Written before any help is shown, because the record is compared with this version.
    writeVersion("2.3.0b");
    // This image fills the 320 by 568 screen and the next is narrower, which gives the two layouts
    // under test.
    writeImage("help_full.png", {320, 568});
    writeImage("help_tip.png", {200, 100});
    key_ = View::create<platform::Window>();
    key_->makeKeyAndVisible();
  }
  void TearDown() override {
    // The shared view outlives the test: close its help and let the fade end.
    qmxUIHelperImageView::qmxHelperViewDismiss();
    // One second is longer than the 0.4 s fade, so its end runs in this test and not in the next
    // one.
    clock_.advance(1);
    platform::Application::shared()->removeAllWindows();
    g_nSkinType = savedSkin_;
  }

  void writeVersion(const std::string& version) {
    ASSERT_TRUE(platform::PropertyList::writeXml(Value(Dictionary{{"CFBundleVersion", version}}),
                                                 app_.mainBundle() + "/Info.plist"));
    // A new main bundle object reads the file just written.
    platform::AppFolders::setMainBundle(app_.home());
    // Called for its effect alone: asking while the path is the home folder drops the bundle
    // object made for the old path, so the next request after the switch back reads Info.plist
    // afresh.
    platform::Bundle::main();
    platform::AppFolders::setMainBundle(app_.mainBundle());
  }
  void writeImage(const std::string& name, platform::Size size) {
    const auto png = platform::Image::withColor(Color::rgba(0.2, 0.5, 0.8), size)->pngData();
    app_.writeBundleFile("image/" + name, std::string(png.begin(), png.end()));
  }
  // The name has to match the file on disk letter by letter, doubled extension included, or
  // record() finds nothing.
  std::string recordPath() const { return app_.documents() + "/qmxUIHelperRcord.plist.plist"; }
  std::optional<Dictionary> record() const { return platform::PropertyList::dictionaryFromFile(recordPath()); }
  void writeRecord(const Dictionary& record) {
    ASSERT_TRUE(platform::PropertyList::writeXml(Value(record), recordPath()));
  }

  static std::shared_ptr<qmxUIHelperImageView> shared() { return qmxUIHelperImageView::getShareInstance(); }
  // The overlay's window while it is listed and not hidden.
  static std::shared_ptr<platform::Window> shownWindow() {
    // Both conditions are needed: the level leaves out the application's own window, and the
    // ancestry ties the window to the shared overlay.
    for (const auto& w : platform::Application::shared()->visibleWindows())
      if (w->windowLevel() == platform::kWindowLevelAlert && shared()->isDescendantOf(w.get())) return w;
    return nullptr;
  }

  // Members are destroyed from last to first, so key_ lets go of its window while clock,
  // environment and bundle still exist.
  testsupport::TempAppBundle app_;
  platform::Environment::Scope env_{platform::Environment{}};
  testsupport::ManualClock clock_;
  std::shared_ptr<platform::Window> key_;
  int savedSkin_ = 0;
};

TEST_F(qmxUIHelperImageViewTest, HelpShowsOncePerScreenClass) {
  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "QuoteViewController");
  auto window = shownWindow();
  ASSERT_TRUE(window);
  // Above the application, at the alert level.
  EXPECT_EQ(platform::Application::shared()->windows().back(), window);
  ASSERT_TRUE(shared()->pImageView());
  EXPECT_TRUE(shared()->pImageView()->image());
  // The record is already complete while the help is still on screen; it does not wait for the
  // dismissal.
  EXPECT_EQ(record(), (Dictionary{{"qmxVersion", "2.3.0b"}, {"QuoteViewController", "1"}}));

  // A tap anywhere fades it over 0.4 s; then window and image view are gone.
  window->tap({160, 400});
  // The clock has not moved since the tap, so the fade has begun but the window is still listed.
  EXPECT_TRUE(shownWindow());
  clock_.advance(0.4);
  EXPECT_FALSE(shownWindow());
  EXPECT_EQ(shared()->superview(), nullptr);

  // The same screen again shows nothing; the record holds it across processes as a file.
  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "QuoteViewController");
  EXPECT_FALSE(shownWindow());
  // Another screen shows its help in a new window.
  qmxUIHelperImageView::qmxShowHelperView("help_tip.png", "TradeViewController");
  auto next = shownWindow();
  ASSERT_TRUE(next);
  EXPECT_NE(next, window);
  // Three entries: the version and the two screen classes.
  EXPECT_EQ(record()->size(), 3u);
}

TEST_F(qmxUIHelperImageViewTest, AClassRecordedInAnotherCaseCountsAsShown) {
  writeRecord({{"qmxVersion", "2.3.0b"}, {"quoteviewcontroller", "1"}});
  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "QuoteViewController");
  EXPECT_FALSE(shownWindow());
  // Still the version and one class, so no second entry in the other spelling was added.
  EXPECT_EQ(record()->size(), 2u);
}

// With either name empty not even the record file is created. With an unknown image nothing
// appears, yet the class is recorded and its help is used up.
TEST_F(qmxUIHelperImageViewTest, EmptyNamesDoNothingAndAMissingImageStillCounts) {
  qmxUIHelperImageView::qmxShowHelperView("", "QuoteViewController");
  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "");
  EXPECT_FALSE(record());
  qmxUIHelperImageView::qmxShowHelperView("no_such_help.png", "NewsViewController");
  EXPECT_FALSE(shownWindow());
  EXPECT_EQ(record(), (Dictionary{{"qmxVersion", "2.3.0b"}, {"NewsViewController", "1"}}));
}

TEST_F(qmxUIHelperImageViewTest, ARecordOfAnotherVersionIsEmptiedWhenAHelpViewIsMade) {
  struct Case {
    const char* why;
    Dictionary before;
    bool emptied;
  };
  // Only a version that is present and differs by more than letter case empties the record: 2.2.9
  // does, 2.3.0B does not.
  const Case cases[] = {
      {"older version", {{"qmxVersion", "2.2.9"}, {"QuoteViewController", "1"}}, true},
      {"same version in other letters", {{"qmxVersion", "2.3.0B"}, {"QuoteViewController", "1"}}, false},
      {"no version", {{"QuoteViewController", "1"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeRecord(c.before);
    // Made as a process of this version makes its shared view.
    View::create<qmxUIHelperImageView>(Rect(0, 0, 320, 568));
    // An emptied record is a file with an empty dictionary; a deleted file would give nullopt and
    // fail here.
    EXPECT_EQ(record(), c.emptied ? Dictionary() : c.before);
  }
}

TEST_F(qmxUIHelperImageViewTest, AfterAnUpdateARecordedScreenShowsItsHelpAgain) {
  // Also when the shared view was made before the record of the older version turned up.
  shared();
  writeRecord({{"qmxVersion", "2.2.9"}, {"QuoteViewController", "1"}, {"TradeViewController", "1"}});
  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "QuoteViewController");
  EXPECT_TRUE(shownWindow());
  // The entry for TradeViewController went with the old version, so that screen can show its help
  // again too.
  EXPECT_EQ(record(), (Dictionary{{"qmxVersion", "2.3.0b"}, {"QuoteViewController", "1"}}));
}

TEST_F(qmxUIHelperImageViewTest, NarrowImagesAreCentredOverAGreyBackdrop) {
  qmxUIHelperImageView::qmxShowHelperView("help_tip.png", "TradeViewController");
  auto window = shownWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->backgroundColor(), Color::gray().withAlpha(0.5));
  // Centred on the screen: (320 - 200) / 2 = 60 and (568 - 100) / 2 = 234.
  EXPECT_EQ(shared()->pImageView()->frame(), Rect(60, 234, 200, 100));
  EXPECT_EQ(shared()->pImageView()->alpha(), 1);
  qmxUIHelperImageView::qmxHelperViewDismiss();
  clock_.advance(0.4);

  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "QuoteViewController");
  window = shownWindow();
  ASSERT_TRUE(window);
  // The image is as wide as the screen, so no grey is laid behind it.
  EXPECT_EQ(window->backgroundColor(), Color::clear());
  EXPECT_EQ(shared()->pImageView()->frame(), Rect(0, 0, 320, 568));
  // The overlay view itself is see-through and takes the taps.
  EXPECT_EQ(shared()->alpha(), static_cast<double>(0.8f));
  EXPECT_EQ(window->hitTest({10, 10}), shared());
}

TEST_F(qmxUIHelperImageViewTest, TurningToLandscapeTurnsTheWindow) {
  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "QuoteViewController");
  auto window = shownWindow();
  ASSERT_TRUE(window);
  platform::Application::shared()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(shared()->rotation(), std::numbers::pi / 2);
  EXPECT_EQ(window->transform(), platform::AffineTransform::rotation(std::numbers::pi / 2));
  // A quarter turn swaps the sides, so 320 by 568 becomes 568 by 320.
  EXPECT_EQ(window->bounds(), Rect(0, 0, 568, 320));
  platform::Application::shared()->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
  EXPECT_EQ(window->bounds(), Rect(0, 0, 320, 568));
}

TEST_F(qmxUIHelperImageViewTest, HelpShownWhileTheLastOneFadesOutStays) {
  qmxUIHelperImageView::qmxShowHelperView("help_full.png", "QuoteViewController");
  qmxUIHelperImageView::qmxHelperViewDismiss();
  // Halfway through the 0.4 s fade, so the first help is still closing when the second one is
  // shown.
  clock_.advance(0.2);
  qmxUIHelperImageView::qmxShowHelperView("help_tip.png", "TradeViewController");
  // Runs well past the end of the first fade, which must neither take away the new window nor
  // leave its image faded.
  clock_.advance(1);
  ASSERT_TRUE(shownWindow());
  EXPECT_EQ(shared()->pImageView()->alpha(), 1);
  EXPECT_EQ(shared()->pImageView()->frame().size, (platform::Size{200, 100}));
}

}  // namespace
