#pragma once
// NavigationControllerDelegate: told when a navigation controller shows another
// screen (push, pop or a new stack). Both calls are optional: the defaults do nothing.

namespace platform {

class NavigationController;
class ViewController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;

  virtual void willShowViewController(NavigationController& navigationController, ViewController& viewController,
                                      bool animated) {
    (void)navigationController;
    (void)viewController;
    (void)animated;
  }
  virtual void didShowViewController(NavigationController& navigationController, ViewController& viewController,
                                     bool animated) {
    (void)navigationController;
    (void)viewController;
    (void)animated;
  }
};

}  // namespace platform
