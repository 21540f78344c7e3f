#pragma once
// qmxUINavigationController: the navigation controller the host shows its screens in.
// It keeps g_ayPushedViewController, the screens pushed through it, honours the one-shot
// switch g_bChangeNav (the next push is not animated), and lets the host take over every
// push and pop: before each it performs a hook by method name on the navigation hook
// receiver (qmxNavigationHooks.h), and when the hook answers with a navigation
// controller, the operation is made there instead (a push is then left to the host).
//
// Hooks, each optional (a receiver without it, or no receiver, answers nothing):
//   "qmxInitWithRootViewController:"   (this controller)          when made, system 7 and later
//   "qmxPushViewController:nav:"       (the screen, this)         before every push
//   "qmxPopViewControllerAnimated:"    (this)                     before a pop of the top screen
//   "qmxPopViewControllerAnimated:andViewController:" (this, the target)  before a pop to a screen
//   "qmxShouldDealLeftViewController:" (this)                     after every pop made here
// An answer that is not a navigation controller counts as nothing. A pop hook that
// answers with this same controller, or with one that leads back to it, counts as
// nothing too: the pop is made here rather than asked of this controller again without end.
//
// Main thread only, like all navigation.

#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Kestrum/base/qmxGlobalWeak.h"
#include "platform/core/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationControllerDelegate.h"
#include "platform/ui/ViewController.h"

using qmxViewControllerList = std::vector<std::shared_ptr<platform::ViewController>>;

// The application's navigation controller, set by the host; not kept alive by the
// libraries. Any thread may read it.
extern qmxGlobalWeak<platform::NavigationController> g_navigationController;
// The screens pushed through a qmxUINavigationController, oldest first, each once, never
// the root; nothing until the first such controller is made, then kept for the life of the
// process. The bottom page bar refills it when the user switches pages. Main thread only.
extern std::shared_ptr<qmxViewControllerList> g_ayPushedViewController;

// What a push request carries (the user information of the host's notification): the
// screen, and the "animated" text, read as YES when empty or missing, else YES exactly
// when its integer value is 1.
struct qmxPushRequest {
  std::shared_ptr<platform::ViewController> viewController;
  platform::Value animated;
};

class qmxUINavigationController : public platform::NavigationController {
 public:
  QMX_OBJECT(qmxUINavigationController, platform::NavigationController)

  // The controller with its root screen: the root's show type becomes -3 (so it is never
  // listed), the platform initialiser runs, then the start-up hook; the application's
  // delegate becomes its delegate and, from system 7 on, the swipe-back gesture is off.
  static std::shared_ptr<qmxUINavigationController> withRoot(std::shared_ptr<platform::ViewController> root);
  // The application's delegate, which every controller made by withRoot takes as its
  // delegate; not retained.
  static void setApplicationDelegate(std::weak_ptr<platform::NavigationControllerDelegate> delegate);

  // Use withRoot; a controller made directly has no root and ran no start-up hook. Making
  // the first controller creates g_ayPushedViewController.
  qmxUINavigationController();

  // Pushing nothing does nothing (no hook either).
  void pushViewController(std::shared_ptr<platform::ViewController> controller, bool animated) override;
  std::shared_ptr<platform::ViewController> popViewControllerAnimated(bool animated) override;
  Stack popToViewController(const std::shared_ptr<platform::ViewController>& controller, bool animated) override;
  // No hook before it; the popped screens leave the list in the order returned.
  Stack popToRootViewControllerAnimated(bool animated) override;

  // Pushes the request's screen with the platform push directly: no hook, no list change,
  // no g_bChangeNav. Nothing for no request or no screen.
  void OnPush(const qmxPushRequest* request);

  // Page number for the host's use; 0 at creation.
  int32_t nPageID() const { return nPageID_.load(); }
  void setNPageID(int32_t pageID) { nPageID_.store(pageID); }

  // Declared for the host; nothing here reads or writes them.
  bool transiting = false;
  bool bIsAppearing = false;

 private:
  // The navigation controller a hook answered with, or nothing.
  std::shared_ptr<platform::NavigationController> performHook(std::string_view name, const std::any& argument1,
                                                               const std::any& argument2 = {});
  // The controller a pop hook hands the pop to; nothing when the pop is made here.
  std::shared_ptr<platform::NavigationController> popTakenOverBy(std::string_view name, const std::any& argument2);
  // After a pop made here: the hook, then the popped screens leave the list.
  void didPop(const Stack& popped);

  std::atomic<int32_t> nPageID_ = 0;
  bool handingOverPop_ = false;  // a pop hook's controller is working on a pop asked of us
};
