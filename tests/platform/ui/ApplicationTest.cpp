/*
 * Tests the shared application object: its window list, the frame left beside the status bar, and
 * the notifications sent when the orientation changes. The application is one instance for the
 * whole process and reads screen facts from the current environment, so the fixture removes the
 * windows after each test and puts a default environment in force around it.
 */
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override { Application::shared()->removeAllWindows(); }
  Environment::Scope env_{Environment{}};
};

TEST_F(ApplicationTest, WindowsAreListedByLevelThenByOrder) {
  auto app = Application::shared();
  app->removeAllWindows();
  auto main = View::create<Window>();
  auto banner = View::create<Window>();
  banner->setWindowLevel(kWindowLevelStatusBar);
  auto alert = View::create<Window>();
  alert->setWindowLevel(kWindowLevelAlert);
  auto second = View::create<Window>();
  // The two windows without a set level come first, in order of creation, although the second was
  // made after the banner and the alert.
  EXPECT_EQ(app->windows(), (std::vector<std::shared_ptr<Window>>{main, second, banner, alert}));
  // Made key and visible, a window moves to the top of its level.
  main->makeKeyAndVisible();
  EXPECT_EQ(app->keyWindow(), main);
  EXPECT_EQ(app->windows(), (std::vector<std::shared_ptr<Window>>{second, main, banner, alert}));
  // Hiding affects only the visible list; the banner still counts among all the windows below.
  banner->setHidden(true);
  EXPECT_EQ(app->visibleWindows(), (std::vector<std::shared_ptr<Window>>{second, main, alert}));
  // A window nobody keeps leaves the list.
  alert.reset();
  // Left are second, main and the hidden banner. The application's list does not keep a window
  // alive.
  EXPECT_EQ(app->windows().size(), 3u);
}

TEST_F(ApplicationTest, ApplicationFrameLeavesOutTheStatusBar) {
  Environment e;
  e.screenSize = {320, 480};
  e.statusBarHeight = 20;
  struct Case {
    const char* why;
    InterfaceOrientation orientation;
    bool hidden;
    Rect want;
  };
  // The frame stays in portrait coordinates. In portrait the bar takes 20 from the height, 480 -
  // 20 = 460; in landscape it lies along the x side, leaving 320 - 20 = 300 of the width.
  const Case cases[] = {
      {"portrait", InterfaceOrientation::Portrait, false, Rect(0, 20, 320, 460)},
      {"landscape", InterfaceOrientation::LandscapeLeft, false, Rect(20, 0, 300, 480)},
      {"hidden status bar", InterfaceOrientation::Portrait, true, Rect(0, 0, 320, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    e.statusBarOrientation = c.orientation;
    e.statusBarHidden = c.hidden;
    // Made after the fields are set, and ended with each pass, so one case's environment does not
    // reach the next.
    Environment::Scope scope(e);
    EXPECT_EQ(Application::shared()->applicationFrame(), c.want);
  }
}

TEST_F(ApplicationTest, OrientationChangesArePostedAndTakeEffect) {
  std::vector<std::string> posts;
  std::vector<int64_t> orientations;
  auto& center = NotificationCenter::defaultCenter();
  // The empty name subscribes to every notification, hence the filter on the name. Only the two
  // status bar posts add an orientation, so three names go with two values.
  const auto t1 = center.addObserver("", nullptr, [&](const Notification& n) {
    if (n.name.find("Orientation") == std::string::npos) return;
    posts.push_back(n.name);
    if (const auto* info = n.userInfo.asDictionary())
      orientations.push_back(info->find(kApplicationStatusBarOrientationUserInfoKey)->longLongValue());
  });
  auto app = Application::shared();
  app->setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::LandscapeRight);
  EXPECT_TRUE(Environment::current().isLandscape());
  app->setStatusBarOrientation(InterfaceOrientation::LandscapeRight);  // no change, no post
  app->setDeviceOrientation(DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(app->deviceOrientation(), DeviceOrientation::LandscapeLeft);
  // The observer refers to local vectors and the center is shared, so it has to be removed before
  // the test returns.
  center.removeObserver(t1);
  EXPECT_EQ(posts, (std::vector<std::string>{std::string(kApplicationWillChangeStatusBarOrientationNotification),
                                             std::string(kApplicationDidChangeStatusBarOrientationNotification),
                                             std::string(kDeviceOrientationDidChangeNotification)}));
  EXPECT_EQ(orientations, (std::vector<int64_t>{3, 1}));  // the new one before, the old one after
}

}  // namespace
}  // namespace platform
