/*
 * Checks the stack of a navigation controller and the calls it makes while the stack changes. A
 * table of pushes and pops runs against one controller and compares what was popped, what remains
 * and the last animated flag. Test screens write their appearance hooks, and a delegate its
 * notices, into one shared list, so the order between them can be checked. Another test replaces
 * the whole stack at once.
 */
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include "platform/ui/View.h"

namespace platform {
namespace {

// Shared by the screens and the delegate, which hold no reference to the test. It points at the
// running test's list between SetUp and TearDown, so hooks may run only in that span.
std::vector<std::string>* g_events = nullptr;

class Screen : public ViewController {
 public:
  QMX_OBJECT(Screen, ViewController)
  explicit Screen(std::string name) : name_(std::move(name)) {}
  void viewWillAppear(bool) override { g_events->push_back(name_ + " willAppear"); }
  void viewDidAppear(bool) override { g_events->push_back(name_ + " didAppear"); }
  void viewWillDisappear(bool) override { g_events->push_back(name_ + " willDisappear"); }
  void viewDidDisappear(bool) override { g_events->push_back(name_ + " didDisappear"); }

 private:
  std::string name_;
};

class Watcher : public NavigationControllerDelegate {
 public:
  // Takes the name from the title, while the screens' own hooks use the name they were made with;
  // the screen helper below sets both to the same string.
  void willShowViewController(NavigationController&, ViewController& vc, bool animated) override {
    g_events->push_back(std::string("will show ") + vc.title() + (animated ? " animated" : ""));
  }
};

class NavigationControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events = &events; }
  void TearDown() override { g_events = nullptr; }

  std::shared_ptr<Screen> screen(const std::string& name) {
    auto s = ViewController::create<Screen>(name);
    s->setTitle(name);
    return s;
  }

  std::vector<std::string> events;
};

using Stack = NavigationController::Stack;

TEST_F(NavigationControllerTest, PushAndPopTable) {
  auto root = screen("root"), a = screen("a"), b = screen("b"), c = screen("c");
  auto nav = NavigationController::withRoot(root);
  EXPECT_EQ(root->navigationController(), nav);

  // The steps share one controller, so each starts from the stack the one before it left, and
  // their order matters. The animated field is the flag expected afterwards: a refused push or an
  // empty pop leaves the earlier one, so pushing a again with false still expects true.
  struct Step {
    const char* why;
    std::function<Stack()> op;  // returns what was popped
    Stack popped;
    Stack after;
    bool animated;
  };
  const Step steps[] = {
      {"push a", [&] { nav->pushViewController(a, true); return Stack{}; }, {}, {root, a}, true},
      {"push a again is refused", [&] { nav->pushViewController(a, false); return Stack{}; }, {}, {root, a}, true},
      {"push nothing is refused", [&] { nav->pushViewController(nullptr, false); return Stack{}; }, {}, {root, a},
       true},
      {"push b, c", [&] { nav->pushViewController(b, false); nav->pushViewController(c, false); return Stack{}; },
       {}, {root, a, b, c}, false},
      {"pop the top", [&] { return Stack{nav->popViewControllerAnimated(true)}; }, {c}, {root, a, b}, true},
      {"pop to a screen not on the stack", [&] { return nav->popToViewController(c, false); }, {}, {root, a, b},
       true},
      {"pop to the top itself pops nothing", [&] { return nav->popToViewController(b, false); }, {}, {root, a, b},
       true},
      {"push c, pop to a", [&] { nav->pushViewController(c, false); return nav->popToViewController(a, false); },
       {b, c}, {root, a}, false},
      {"pop to root", [&] { return nav->popToRootViewControllerAnimated(true); }, {a}, {root}, true},
      {"the root is never popped", [&] { return Stack{nav->popViewControllerAnimated(false)}; }, {nullptr}, {root},
       true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    // The operation runs inside this check, so it must stay ahead of the ones that read the
    // controller. Popped screens are listed from the bottom up, as in {b, c}; at the root the
    // single pop returns null, which gives a list holding one null.
    EXPECT_EQ(s.op(), s.popped);
    EXPECT_EQ(nav->viewControllers(), s.after);
    EXPECT_EQ(nav->topViewController(), s.after.back());
    EXPECT_EQ(nav->lastTransitionAnimated(), s.animated);
  }
  EXPECT_EQ(a->navigationController(), nullptr) << "a popped screen leaves its controller";
  EXPECT_EQ(root->navigationController(), nav);
}

TEST_F(NavigationControllerTest, ShownScreensGetAppearanceHooksAndTheDelegateHears) {
  auto root = screen("root"), a = screen("a");
  auto nav = NavigationController::withRoot(root);
  auto watcher = std::make_shared<Watcher>();
  nav->setDelegate(watcher);

  nav->pushViewController(a, true);
  EXPECT_EQ(events, (std::vector<std::string>{"will show a animated"})) << "no view yet: only the delegate hears";
  EXPECT_FALSE(a->isViewLoaded());

  events.clear();
  // Asking for the view loads it and puts the top screen's view inside. From here on, stack
  // changes also call the screens' hooks.
  const auto& navView = nav->view();
  EXPECT_EQ(navView->subviews(), (std::vector<std::shared_ptr<View>>{a->view()})) << "the top screen is shown";
  nav->popViewControllerAnimated(false);
  // The delegate hears first, then both "will" hooks run before both "did" hooks, with the leaving
  // screen ahead of the coming one in each pair.
  EXPECT_EQ(events, (std::vector<std::string>{"will show root", "a willDisappear", "root willAppear",
                                              "a didDisappear", "root didAppear"}));
  EXPECT_EQ(navView->subviews(), (std::vector<std::shared_ptr<View>>{root->view()}));
  EXPECT_EQ(root->view()->frame(), navView->bounds());

  events.clear();
  // This drops the last owner, since the controller does not keep its delegate alive. The push
  // below must then go through with the screens' hooks alone.
  watcher.reset();
  nav->pushViewController(a, false);
  EXPECT_EQ(events, (std::vector<std::string>{"root willDisappear", "a willAppear", "root didDisappear",
                                              "a didAppear"}))
      << "a delegate that is gone is skipped";
}

TEST_F(NavigationControllerTest, SetViewControllersReplacesTheStack) {
  auto root = screen("root"), a = screen("a"), b = screen("b");
  auto nav = NavigationController::withRoot(root);
  // The first a keeps its place and the second is dropped. The old root is not in the new list, so
  // it loses its link to the controller.
  nav->setViewControllers({a, b, a, nullptr}, false);
  EXPECT_EQ(nav->viewControllers(), (Stack{a, b})) << "duplicates and nothing are dropped";
  EXPECT_EQ(root->navigationController(), nullptr);
  EXPECT_EQ(b->navigationController(), nav);
}

}  // namespace
}  // namespace platform
