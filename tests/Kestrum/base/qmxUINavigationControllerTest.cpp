/*
 * Checks a navigation controller that asks a hook receiver before it pushes or pops and keeps a
 * global list of pushed screens beside its own stack. A fake receiver records each hook in order
 * and returns what the test chose; an answer that is another navigation controller hands the
 * operation to that one. The list, the change flag, the receiver and the application delegate are
 * shared by all controllers, so the fixture sets up the ones it needs before creating its
 * controller and resets them afterwards.
 */
#include "Kestrum/base/qmxUINavigationController.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxNavigationHooks.h"
#include "Kestrum/base/qmxViewControllerPrivate.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Environment.h"

using platform::MethodRegistry;
using platform::NavigationController;
using platform::Object;
using platform::Value;
using platform::ViewController;

namespace {

using Stack = NavigationController::Stack;

// Stands in for the shared value store: records each hook it hears and answers with what
// the test put under the hook's name.
class FakeHookReceiver : public Object {
 public:
  QMX_OBJECT(FakeHookReceiver, Object)

  struct Call {
    std::string name;
    std::shared_ptr<Object> first;
    std::shared_ptr<Object> second;
  };

  // Answers are looked up when the hook is called, so a test can set one long after SetUp
  // registered the name. Without an entry the hook returns an empty any, which leaves the
  // operation to the controller.
  void listen(const std::string& name) {
    MethodRegistry::shared().addMethod(*this, name, [this, name](Object&, const std::any& a1, const std::any& a2) {
      // Recorded before the answer runs, so an answer can read calls.back() to see who is asking;
      // the test with two controllers in a circle relies on this.
      calls.push_back({name, platform::anyObject(a1), platform::anyObject(a2)});
      auto answer = answers.find(name);
      return answer == answers.end() ? std::any() : answer->second();
    });
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }

  std::vector<Call> calls;
  std::map<std::string, std::function<std::any()>> answers;
};

// These texts are the keys under which the receiver's methods are found, so they have to match the
// controller's own spelling to the last colon. The first four are heard before or during the
// operation, kLeft after a pop.
constexpr const char* kInit = "qmxInitWithRootViewController:";
constexpr const char* kPush = "qmxPushViewController:nav:";
constexpr const char* kPop = "qmxPopViewControllerAnimated:";
constexpr const char* kPopTo = "qmxPopViewControllerAnimated:andViewController:";
constexpr const char* kLeft = "qmxShouldDealLeftViewController:";

class Delegate : public platform::NavigationControllerDelegate {};

class qmxUINavigationControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    g_ayPushedViewController.reset();
    g_bChangeNav = false;
    for (const char* name : {kInit, kPush, kPop, kPopTo, kLeft}) receiver_->listen(name);
    // Has to come before the controller is created, because creation already calls a hook.
    qmxSetNavigationHookReceiver(receiver_);
    root_ = screen("root");
    nav_ = qmxUINavigationController::withRoot(root_);
    // Drops the start-up call, so tests see only their own hooks. The recorded call also holds a
    // shared pointer to nav_, which would keep the controller alive.
    receiver_->calls.clear();
  }
  void TearDown() override {
    qmxSetNavigationHookReceiver({});
    qmxUINavigationController::setApplicationDelegate({});
    g_ayPushedViewController.reset();
    g_navigationController.reset();
    g_bChangeNav = false;
  }

  static std::shared_ptr<ViewController> screen(const std::string& title) {
    auto s = ViewController::create();
    s->setTitle(title);
    return s;
  }
  static std::any answer(const std::shared_ptr<Object>& object) { return platform::objectArg(object); }

  // Valid only once a controller has been created: SetUp clears the list, and start-up makes an
  // empty one.
  const qmxViewControllerList& pushed() const { return *g_ayPushedViewController; }

  platform::Environment::Scope environment_{platform::Environment{}};
  std::shared_ptr<FakeHookReceiver> receiver_ = std::make_shared<FakeHookReceiver>();
  std::shared_ptr<ViewController> root_;
  std::shared_ptr<qmxUINavigationController> nav_;
};

TEST_F(qmxUINavigationControllerTest, CreationMarksTheRootAndRunsTheStartUpSteps) {
  auto delegate = std::make_shared<Delegate>();
  // The controller takes its delegate while it is being created, so the delegate has to be set
  // first.
  qmxUINavigationController::setApplicationDelegate(delegate);
  receiver_->calls.clear();
  auto root = screen("r");
  auto nav = qmxUINavigationController::withRoot(root);
  // The mark -3 on the root is what keeps a screen out of the pushed list.
  EXPECT_EQ(getVcShowType(*root), "-3");
  EXPECT_EQ(nav->viewControllers(), Stack{root});
  ASSERT_EQ(receiver_->names(), std::vector<std::string>{kInit});
  EXPECT_EQ(receiver_->calls[0].first, nav);
  EXPECT_EQ(nav->delegate(), delegate);
  EXPECT_FALSE(nav->isInteractivePopGestureEnabled());
  EXPECT_EQ(nav->nPageID(), 0);
  ASSERT_TRUE(g_ayPushedViewController);
  EXPECT_TRUE(pushed().empty());
}

TEST_F(qmxUINavigationControllerTest, BeforeSystemSevenNoStartUpHookAndSwipeStaysOn) {
  platform::Environment env;
  // Under 6.1 the start-up hook is not called and the swipe back is left on, the opposite of the
  // fixture's default environment.
  env.systemVersion = "6.1";
  platform::Environment::Scope scope(env);
  auto nav = qmxUINavigationController::withRoot(screen("r"));
  EXPECT_TRUE(receiver_->calls.empty());
  EXPECT_TRUE(nav->isInteractivePopGestureEnabled());
}

TEST_F(qmxUINavigationControllerTest, PushesAndPopsKeepThePushedList) {
  auto a = screen("a"), b = screen("b"), c = screen("c");
  nav_->pushViewController(a, true);
  nav_->pushViewController(b, true);
  nav_->pushViewController(c, true);
  EXPECT_EQ(pushed(), (qmxViewControllerList{a, b, c}));
  EXPECT_TRUE(nav_->lastTransitionAnimated());

  // A screen pushed again moves to the end, once (the stack itself refuses it).
  nav_->pushViewController(a, false);
  EXPECT_EQ(pushed(), (qmxViewControllerList{b, c, a}));
  EXPECT_EQ(nav_->viewControllers(), (Stack{root_, a, b, c}));

  // After the repeated push the list order differs from the stack: c is on top of the stack but in
  // the middle of the list. The entry has to be removed by identity; dropping the last one would
  // lose a.
  EXPECT_EQ(nav_->popViewControllerAnimated(true), c);
  EXPECT_EQ(pushed(), (qmxViewControllerList{b, a}));
  EXPECT_EQ(nav_->popToViewController(a, false), Stack{b});
  EXPECT_EQ(pushed(), qmxViewControllerList{a});
  EXPECT_EQ(nav_->popToRootViewControllerAnimated(false), Stack{a});
  EXPECT_TRUE(pushed().empty());
  EXPECT_EQ(nav_->viewControllers(), Stack{root_});

  // Each pop told the host afterwards; a pop with nothing to pop too.
  EXPECT_EQ(nav_->popViewControllerAnimated(true), nullptr);
  // The four pushes include the refused one. A single pop and a pop to a screen each give their
  // hook and then kLeft, the pop to the root gives kLeft alone, and the final pop with nothing to
  // remove still gives both.
  const std::vector<std::string> want = {kPush, kPush, kPush, kPush, kPop, kLeft, kPopTo, kLeft, kLeft, kPop, kLeft};
  EXPECT_EQ(receiver_->names(), want);
  EXPECT_EQ(receiver_->calls[0].first, a);
  EXPECT_EQ(receiver_->calls[0].second, nav_);
  EXPECT_EQ(receiver_->calls[6].second, a);
}

TEST_F(qmxUINavigationControllerTest, RootMarkedScreensAndNothingAreNeverListed) {
  auto marked = screen("marked");
  // The mark is set as a number here, while the root reads back as the text "-3"; both forms have
  // to count.
  setVcShowType(*marked, Value(-3));
  nav_->pushViewController(marked, true);
  EXPECT_EQ(nav_->topViewController(), marked);
  EXPECT_TRUE(pushed().empty());

  nav_->pushViewController(nullptr, true);
  EXPECT_TRUE(pushed().empty());
  // The one call belongs to the marked screen; pushing nothing returns before the hook is asked.
  EXPECT_EQ(receiver_->names(), std::vector<std::string>{kPush});
}

TEST_F(qmxUINavigationControllerTest, ChangeNavMakesOnePushUnanimated) {
  g_bChangeNav = true;
  nav_->pushViewController(screen("a"), true);
  EXPECT_FALSE(nav_->lastTransitionAnimated());
  // The flag is used up by the push it affects, so the next one animates again.
  EXPECT_FALSE(g_bChangeNav);
  nav_->pushViewController(screen("b"), true);
  EXPECT_TRUE(nav_->lastTransitionAnimated());
}

TEST_F(qmxUINavigationControllerTest, PushHookThatAnswersAControllerTakesThePushOver) {
  auto other = NavigationController::withRoot(screen("other root"));
  // An answer that is a controller ends the push here: neither stack changes, the screen is not
  // listed, and the change flag stays set for a later push.
  receiver_->answers[kPush] = [&] { return answer(other); };
  g_bChangeNav = true;
  auto a = screen("a");
  nav_->pushViewController(a, true);
  EXPECT_EQ(nav_->viewControllers(), Stack{root_});
  EXPECT_EQ(other->viewControllers().size(), 1u);  // the host pushes, if it wants to
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(g_bChangeNav);
}

TEST_F(qmxUINavigationControllerTest, HookAnswersThatAreNoControllerCountAsNothing) {
  // One answer is no object at all, the other is an object of the wrong kind. Both have to be
  // checked before use, and the push and the pop then go on in this controller as usual.
  receiver_->answers[kPush] = [] { return std::any(Value("yes")); };
  receiver_->answers[kPop] = [&] { return answer(screen("not a navigation controller")); };
  auto a = screen("a");
  nav_->pushViewController(a, true);
  EXPECT_EQ(nav_->topViewController(), a);
  EXPECT_EQ(nav_->popViewControllerAnimated(false), a);
  EXPECT_TRUE(pushed().empty());
}

TEST_F(qmxUINavigationControllerTest, PopHooksHandThePopToTheirController) {
  auto otherRoot = screen("other root"), x = screen("x"), y = screen("y");
  auto other = NavigationController::withRoot(otherRoot);
  // A plain platform controller, so these pushes call no hooks and leave the pushed list alone.
  other->pushViewController(x, false);
  other->pushViewController(y, false);
  auto a = screen("a");
  nav_->pushViewController(a, false);
  receiver_->calls.clear();
  receiver_->answers[kPop] = [&] { return answer(other); };
  receiver_->answers[kPopTo] = [&] { return answer(other); };

  // The result is what the other controller popped. Its stack is then other root and x, so the
  // next call returns x alone.
  EXPECT_EQ(nav_->popViewControllerAnimated(true), y);
  EXPECT_EQ(nav_->popToViewController(otherRoot, true), Stack{x});
  EXPECT_EQ(nav_->viewControllers(), (Stack{root_, a}));
  EXPECT_EQ(pushed(), qmxViewControllerList{a});
  // Popped there, so this controller tells nothing further.
  EXPECT_EQ(receiver_->names(), (std::vector<std::string>{kPop, kPopTo}));
}

TEST_F(qmxUINavigationControllerTest, PopHookAnsweringWithThisControllerDoesNotRecurse) {
  auto a = screen("a"), b = screen("b");
  nav_->pushViewController(a, false);
  nav_->pushViewController(b, false);
  receiver_->calls.clear();
  // Being named in its own hook's answer means the controller does the pop itself. Handing it on
  // would ask the same hook again without end.
  receiver_->answers[kPop] = [&] { return answer(nav_); };
  receiver_->answers[kPopTo] = [&] { return answer(nav_); };
  EXPECT_EQ(nav_->popViewControllerAnimated(false), b);
  EXPECT_EQ(nav_->popToViewController(root_, false), Stack{a});
  EXPECT_TRUE(pushed().empty());
  EXPECT_EQ(receiver_->names(), (std::vector<std::string>{kPop, kLeft, kPopTo, kLeft}));
}

TEST_F(qmxUINavigationControllerTest, PopHooksLeadingInACircleEndWhereTheyStarted) {
  // Both controllers' hooks answer with the other one.
  auto second = qmxUINavigationController::withRoot(screen("second root"));
  auto a = screen("a"), z = screen("z");
  nav_->pushViewController(a, false);
  second->pushViewController(z, false);
  receiver_->answers[kPop] = [&]() -> std::any {
    // The first argument of the pop hook is the controller that asks, so nav_ is sent to second
    // and second back to nav_.
    auto asking = std::static_pointer_cast<NavigationController>(receiver_->calls.back().first);
    return answer(asking == nav_ ? std::static_pointer_cast<NavigationController>(second) : nav_);
  };
  // nav_ asks, second asks, and the answer leads back to nav_, which is already waiting for its
  // own pop; it then pops a itself, while second keeps both its screens.
  EXPECT_EQ(nav_->popViewControllerAnimated(false), a);
  EXPECT_EQ(second->viewControllers().size(), 2u);
  // Both controllers share the one list, so z from second is still in it after a has gone.
  EXPECT_EQ(pushed(), qmxViewControllerList{z});
}

TEST_F(qmxUINavigationControllerTest, PopToRootHasNoHookBefore) {
  auto a = screen("a"), b = screen("b");
  nav_->pushViewController(a, false);
  nav_->pushViewController(b, false);
  receiver_->calls.clear();
  receiver_->answers[kPopTo] = [] { return std::any(); };
  EXPECT_EQ(nav_->popToRootViewControllerAnimated(true), (Stack{a, b}));
  // One kLeft for the whole operation although two screens were popped, and no kPopTo, even though
  // the root is the target.
  EXPECT_EQ(receiver_->names(), std::vector<std::string>{kLeft});
  EXPECT_TRUE(pushed().empty());
}

TEST_F(qmxUINavigationControllerTest, OnPushPushesDirectly) {
  struct Case {
    const char* why;
    Value animated;
    bool want;
  };
  // The value is compared with 1, not tested for being nonzero, so "2" does not animate. A missing
  // or empty value counts as 1.
  const Case cases[] = {
      {"no value animates", Value(), true},
      {"empty text animates", Value(""), true},
      {"1 animates", Value("1"), true},
      {"0 does not", Value("0"), false},
      {"2 does not", Value("2"), false},
      {"a number 1 animates", Value(1), true},
  };
  // Left set throughout to show that this way of pushing ignores the flag; otherwise the first row
  // would not animate.
  g_bChangeNav = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto s = screen(c.why);
    const qmxPushRequest request{s, c.animated};
    nav_->OnPush(&request);
    EXPECT_EQ(nav_->topViewController(), s);
    EXPECT_EQ(nav_->lastTransitionAnimated(), c.want);
  }
  // A missing request and a request without a screen are both ignored.
  nav_->OnPush(nullptr);
  const qmxPushRequest empty{};
  nav_->OnPush(&empty);
  // Direct pushes go past the hooks and the list, so the screens above are on the stack but not
  // listed.
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(receiver_->calls.empty());
  EXPECT_TRUE(g_bChangeNav);
}

TEST_F(qmxUINavigationControllerTest, WithoutReceiverItBehavesAsThePlatformPlusTheList) {
  // The fake still has its methods, but with no receiver set the controller asks nobody and goes
  // straight to the platform's push and pop.
  qmxSetNavigationHookReceiver({});
  auto a = screen("a");
  nav_->pushViewController(a, true);
  EXPECT_EQ(pushed(), qmxViewControllerList{a});
  EXPECT_EQ(nav_->popViewControllerAnimated(true), a);
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(receiver_->calls.empty());
}

TEST_F(qmxUINavigationControllerTest, GlobalControllerIsNotKeptAlive) {
  g_navigationController = nav_;
  EXPECT_EQ(g_navigationController.get(), nav_);
  std::weak_ptr<qmxUINavigationController> weak = nav_;
  // nav_ is the last owner at this point. The global only observes, so it turns null with the
  // controller and has to be checked before use.
  nav_.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(g_navigationController.get(), nullptr);
}

}  // namespace
