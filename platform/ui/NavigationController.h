#pragma once
// NavigationController: a stack of screens, the root at the bottom, the top one
// shown. Push, the pops and a new stack are virtual so a subclass can take them
// over. Changes take effect at once; "animated" is only recorded, since the screen
// layer does not run transitions. When this controller's view is loaded, the top
// screen's view fills it and the screens that come and go get the appearance hooks.
// The delegate is not retained. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/NavigationControllerDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {

class NavigationController : public ViewController {
 public:
  QMX_OBJECT(NavigationController, ViewController)

  using Stack = std::vector<std::shared_ptr<ViewController>>;

  static std::shared_ptr<NavigationController> withRoot(std::shared_ptr<ViewController> root);

  NavigationController() = default;

  // The platform's initialiser: the root becomes the only screen.
  void initWithRootViewController(std::shared_ptr<ViewController> root);

  const Stack& viewControllers() const { return stack_; }
  virtual void setViewControllers(Stack controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const;

  // Nothing happens for no screen or a screen already on this stack.
  virtual void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The popped screen; nothing when only the root is left.
  virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The popped screens, bottom first; none when the target is not on the stack.
  virtual Stack popToViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  virtual Stack popToRootViewControllerAnimated(bool animated);

  // The platform's swipe-back gesture; only the switch is kept, nothing swipes here.
  bool isInteractivePopGestureEnabled() const { return interactivePopGestureEnabled_; }
  void setInteractivePopGestureEnabled(bool enabled) { interactivePopGestureEnabled_ = enabled; }

  // The animated flag of the last change of the stack.
  bool lastTransitionAnimated() const { return lastAnimated_; }

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 protected:
  void loadView() override;

 private:
  // Shows `to` in place of `from` (either may be missing).
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool animated);
  Stack popAbove(size_t index);
  // Puts the screen's view over this controller's whole view.
  void embed(ViewController& controller);
  void adopt(ViewController& controller);

  Stack stack_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  bool lastAnimated_ = false;
  bool interactivePopGestureEnabled_ = true;
};

}  // namespace platform
