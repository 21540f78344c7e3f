/*
 * Checks a Window's default size and key status, the swapping of its root view controller, and the
 * routing of touches to subviews. Touches are sent in window coordinates, and TouchLog views
 * record what reaches them in their own.
 */
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include "platform/ui/Environment.h"
#include "platform/ui/ViewController.h"

namespace platform {
namespace {

class TouchLog : public View {
 public:
  QMX_VIEW(TouchLog, View)
  std::vector<std::pair<TouchPhase, Point>> seen;
  void touchesBegan(const Touches& t) override { seen.emplace_back(TouchPhase::Began, t[0].locationIn(this)); }
  void touchesMoved(const Touches& t) override { seen.emplace_back(TouchPhase::Moved, t[0].locationIn(this)); }
  void touchesEnded(const Touches& t) override { seen.emplace_back(TouchPhase::Ended, t[0].locationIn(this)); }

 protected:
  TouchLog() = default;
};

TEST(WindowTest, KeyWindowAndScreenSizedDefault) {
  Environment env;
  env.screenSize = {375, 667};
  // The scope has to be in place before the window is created, because a window made without a
  // frame takes its size from the environment's screen.
  Environment::Scope scope(env);
  auto window = View::create<Window>();
  EXPECT_EQ(window->frame(), Rect(0, 0, 375, 667));
  // Hidden first, so the later check proves that makeKeyAndVisible shows the window.
  window->setHidden(true);
  window->makeKeyAndVisible();
  EXPECT_EQ(Window::keyWindow(), window);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(window->isHidden());
  auto child = View::create();
  window->addSubview(child);
  EXPECT_EQ(child->window(), window);
  Window::setKeyWindow(nullptr);
  EXPECT_EQ(Window::keyWindow(), nullptr);
}

TEST(WindowTest, RootViewControllerFillsTheWindow) {
  auto window = View::create<Window>(Rect(0, 0, 200, 300));
  auto first = ViewController::create();
  auto second = ViewController::create();
  window->setRootViewController(first);
  EXPECT_EQ(first->view()->superview(), window);
  EXPECT_EQ(first->view()->frame(), Rect(0, 0, 200, 300));
  window->setRootViewController(second);
  EXPECT_EQ(first->view()->superview(), nullptr);
  // Comparing the whole list also proves that the replaced controller's view left nothing behind.
  EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>>{second->view()}));
}

TEST(WindowTest, TouchesStayWithTheViewTheyBeganIn) {
  auto window = View::create<Window>(Rect(0, 0, 200, 200));
  auto a = View::create<TouchLog>(Rect(0, 0, 100, 100));
  auto b = View::create<TouchLog>(Rect(100, 0, 100, 100));
  window->addSubview(a);
  window->addSubview(b);
  window->sendTouch(TouchPhase::Began, {10, 20});
  // x = 150 lies over b, yet the touch began in a, so a must receive the move and b nothing.
  window->sendTouch(TouchPhase::Moved, {150, 20});
  window->sendTouch(TouchPhase::Ended, {150, 30});
  ASSERT_EQ(a->seen.size(), 3u);
  EXPECT_EQ(a->seen[1].second, (Point{150, 20})) << "locations are in the receiving view's coordinates";
  EXPECT_EQ(a->seen[2].first, TouchPhase::Ended);
  EXPECT_TRUE(b->seen.empty());
  // This point is inside a, so only the missing Began can keep it from being delivered.
  window->sendTouch(TouchPhase::Moved, {10, 10});
  EXPECT_EQ(a->seen.size(), 3u) << "after the end, nothing is tracked";
  window->tap({110, 5});
  ASSERT_EQ(b->seen.size(), 2u);
  // b starts at x = 100, so window point 110 becomes 10 locally; a sits at the origin and could
  // not show this conversion.
  EXPECT_EQ(b->seen[0].second, (Point{10, 5}));
}

}  // namespace
}  // namespace platform
