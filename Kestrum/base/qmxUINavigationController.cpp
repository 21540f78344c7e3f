/*
 * Wraps the platform's push and pop so that the host can redirect them and
 * g_ayPushedViewController stays in step. An operation first asks its hook, if it has one; when no
 * other controller takes over, the platform's version runs and the list is updated. Calls
 * qualified with NavigationController:: reach the platform directly and so avoid the overrides and
 * their hooks. The methods that pass this controller to a hook use shared_from_this, so it must
 * already be owned by a shared_ptr.
 */
#include "Kestrum/base/qmxUINavigationController.h"

#include <algorithm>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxNavigationHooks.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "Kestrum/base/qmxViewControllerPrivate.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Environment.h"

using platform::NavigationController;
using platform::ViewController;

qmxGlobalWeak<platform::NavigationController> g_navigationController;
std::shared_ptr<qmxViewControllerList> g_ayPushedViewController;

namespace {

// Read once by each withRoot call, so setting another delegate does not affect controllers already
// made.
std::weak_ptr<platform::NavigationControllerDelegate>& applicationDelegate() {
  static std::weak_ptr<platform::NavigationControllerDelegate> delegate;
  return delegate;
}

bool systemSevenOrLater() { return platform::Environment::current().systemMajorVersion() >= 7; }

// Compares by pointer identity and does nothing while the list does not exist.
void removeFromPushedList(const std::shared_ptr<ViewController>& screen) {
  if (!g_ayPushedViewController) return;
  auto& list = *g_ayPushedViewController;
  list.erase(std::remove(list.begin(), list.end(), screen), list.end());
}

// Restores a flag when the scope ends, also when the work inside returns early.
class FlagScope {
 public:
  // Remembers the earlier value instead of assuming false, so an inner scope leaves the flag true
  // for the outer one.
  explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = previous_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

std::shared_ptr<qmxUINavigationController> qmxUINavigationController::withRoot(std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<qmxUINavigationController>();
  // Marked before the initialiser runs, so the root already carries its type if a push looks at
  // it.
  if (root) setVcShowType(*root, platform::Value(std::to_string(kQmxVcShowTypeRoot)));
  nav->initWithRootViewController(std::move(root));
  if (systemSevenOrLater()) nav->performHook("qmxInitWithRootViewController:", platform::objectArg(nav));
  nav->setDelegate(applicationDelegate());
  if (systemSevenOrLater()) nav->setInteractivePopGestureEnabled(false);
  return nav;
}

void qmxUINavigationController::setApplicationDelegate(std::weak_ptr<platform::NavigationControllerDelegate> delegate) {
  applicationDelegate() = std::move(delegate);
}

qmxUINavigationController::qmxUINavigationController() {
  // Later controllers find the list present and share it, so it can hold screens from several
  // controllers.
  if (!g_ayPushedViewController) g_ayPushedViewController = std::make_shared<qmxViewControllerList>();
}

std::shared_ptr<NavigationController> qmxUINavigationController::performHook(std::string_view name,
                                                                             const std::any& argument1,
                                                                             const std::any& argument2) {
  const std::any answer = qmxperformSelector(qmxNavigationHookReceiver(), name, argument1, argument2);
  // The cast gives null for an empty answer or an object of another class, which callers read as
  // "not taken over".
  return std::dynamic_pointer_cast<NavigationController>(platform::anyObject(answer));
}

// Suppose A's hook answers B, and B's hook answers A. A sets its flag and asks B, B asks A again,
// and A now sees the flag, skips its hook and pops itself. Without the flag the two would call
// each other until the stack ran out.
std::shared_ptr<NavigationController> qmxUINavigationController::popTakenOverBy(std::string_view name,
                                                                              const std::any& argument2) {
  // Back here while another controller works on our pop: the hooks led in a circle.
  if (handingOverPop_) return nullptr;
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  auto other = performHook(name, platform::objectArg(self), argument2);
  return other == self ? nullptr : other;
}

void qmxUINavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) return;
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  // A push taken over ends here: the list is untouched and g_bChangeNav stays set for the next
  // push made here.
  if (performHook("qmxPushViewController:nav:", platform::objectArg(controller), platform::objectArg(self))) return;
  if (platform::intValue(getVcShowType(*controller).value_or("")) != kQmxVcShowTypeRoot) {
    // Removing first keeps each screen listed once and moves a repeated one to the end: pushing A
    // onto [A, B] gives [B, A].
    removeFromPushedList(controller);
    if (g_ayPushedViewController) g_ayPushedViewController->push_back(controller);
  }
  NavigationController::pushViewController(std::move(controller), animated && !g_bChangeNav.load());
  g_bChangeNav = false;
}

std::shared_ptr<ViewController> qmxUINavigationController::popViewControllerAnimated(bool animated) {
  if (auto other = popTakenOverBy("qmxPopViewControllerAnimated:", {})) {
    // Holds the flag for the whole of the other controller's pop and resets it on return. This
    // controller does no list cleanup for a pop made elsewhere.
    FlagScope handing(handingOverPop_);
    return other->popViewControllerAnimated(animated);
  }
  std::shared_ptr<ViewController> popped = NavigationController::popViewControllerAnimated(animated);
  // A pop that removed nothing passes an empty stack, so the hook after the pop still runs.
  didPop(popped ? Stack{popped} : Stack{});
  return popped;
}

NavigationController::Stack qmxUINavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  if (auto other = popTakenOverBy("qmxPopViewControllerAnimated:andViewController:", platform::objectArg(controller))) {
    FlagScope handing(handingOverPop_);
    return other->popToViewController(controller, animated);
  }
  Stack popped = NavigationController::popToViewController(controller, animated);
  didPop(popped);
  return popped;
}

NavigationController::Stack qmxUINavigationController::popToRootViewControllerAnimated(bool animated) {
  // Not the platform's popToRoot: it would go through our popToViewController and its hook.
  Stack popped;
  if (!viewControllers().empty()) {
    // Copied as a shared_ptr, so the target does not depend on a stack that the pop is about to
    // change.
    const std::shared_ptr<ViewController> root = viewControllers().front();
    popped = NavigationController::popToViewController(root, animated);
  }
  didPop(popped);
  return popped;
}

void qmxUINavigationController::didPop(const Stack& popped) {
  // Runs before the cleanup, so the host's hook still finds the popped screens in
  // g_ayPushedViewController.
  performHook("qmxShouldDealLeftViewController:",
              platform::objectArg(std::static_pointer_cast<NavigationController>(shared_from_this())));
  for (const auto& screen : popped) removeFromPushedList(screen);
}

void qmxUINavigationController::OnPush(const qmxPushRequest* request) {
  if (!request || !request->viewController) return;
  const std::string text = request->animated.isNull() ? std::string() : request->animated.description();
  // Missing text and "1" animate; "0" and "2" do not.
  const bool animated = text.empty() || platform::intValue(text) == 1;
  NavigationController::pushViewController(request->viewController, animated);
}
