/*
 * Checks the simulated device description: its defaults, the geometry and version numbers derived
 * from its fields, and the shared current instance. Code reads that instance through current(),
 * while Scope replaces it for a block and setCurrent replaces it outright. The last test swaps it
 * on one thread while another reads it.
 */
#include "platform/ui/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(EnvironmentTest, DefaultsDescribeAPortraitPhone) {
  const Environment env;
  EXPECT_EQ(env.idiom, Idiom::Phone);
  EXPECT_EQ(env.systemVersion, "9.0");
  EXPECT_EQ(env.systemMajorVersion(), 9);
  EXPECT_EQ(env.screenBounds(), Rect(0, 0, 320, 568));
  // Twice the 320 by 568 points in each direction.
  EXPECT_EQ(env.screenPixelSize(), (Size{640, 1136}));
  EXPECT_EQ(env.statusBarFrame(), Rect(0, 0, 320, 20));
}

TEST(EnvironmentTest, OrientationTurnsBoundsAndStatusBar) {
  struct Case {
    InterfaceOrientation orientation;
    Rect bounds;
    Rect statusBar;
  };
  // Landscape swaps the screen bounds to 480 by 320, but the status bar becomes 20 wide and 480
  // high. Its rectangle does not turn with the bounds, so code that wants the bar's thickness in
  // landscape must take the width, not the height.
  const Case cases[] = {
      {InterfaceOrientation::Portrait, Rect(0, 0, 320, 480), Rect(0, 0, 320, 20)},
      {InterfaceOrientation::PortraitUpsideDown, Rect(0, 0, 320, 480), Rect(0, 0, 320, 20)},
      {InterfaceOrientation::LandscapeRight, Rect(0, 0, 480, 320), Rect(0, 0, 20, 480)},
      {InterfaceOrientation::LandscapeLeft, Rect(0, 0, 480, 320), Rect(0, 0, 20, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    Environment env;
    env.screenSize = {320, 480};
    env.statusBarOrientation = c.orientation;
    EXPECT_EQ(env.screenBounds(), c.bounds);
    EXPECT_EQ(env.statusBarFrame(), c.statusBar);
    env.statusBarHidden = true;
    EXPECT_TRUE(env.statusBarFrame().isEmpty());
  }
}

TEST(EnvironmentTest, VersionNumbers) {
  Environment env;
  env.systemVersion = "10.3.1";
  EXPECT_EQ(env.systemMajorVersion(), 10);
  // The number is built from the first two parts and ignores the third, so 10.3.1 gives 10.3.
  EXPECT_DOUBLE_EQ(env.systemVersionNumber(), 10.3);
  env.systemVersion = "";
  EXPECT_EQ(env.systemMajorVersion(), 0);
}

TEST(EnvironmentTest, ScopeSetsAndRestoresTheCurrentInstance) {
  // Starts from the default phone, whatever an earlier test left as current.
  Environment::reset();
  {
    Environment pad;
    pad.idiom = Idiom::Pad;
    pad.screenSize = {768, 1024};
    Environment::Scope scope(pad);
    EXPECT_TRUE(Environment::current().isPad());
    EXPECT_EQ(Environment::current().screenBounds(), Rect(0, 0, 768, 1024));
  }
  EXPECT_FALSE(Environment::current().isPad());
}

TEST(EnvironmentTest, ReadersOnOtherThreadsSeeWholeInstances) {
  Environment a;
  a.systemVersion = "7.1";
  a.screenSize = {320, 480};
  Environment b;
  b.systemVersion = "9.0";
  b.screenSize = {375, 667};
  // Must be set before the reader starts: the default instance pairs version 9.0 with width 320,
  // which fits neither a nor b and would count as torn.
  Environment::Scope scope(a);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      // Takes one copy and checks both fields on it. Two separate calls to current() could
      // straddle a swap and report a mix that was never stored.
      const Environment e = Environment::current();
      const bool isA = e.systemVersion == "7.1" && e.screenSize.width == 320;
      const bool isB = e.systemVersion == "9.0" && e.screenSize.width == 375;
      if (!isA && !isB) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) Environment::setCurrent(i % 2 ? a : b);
  stop = true;
  // Joined before torn is read and before the locals that the thread refers to go away.
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace platform
