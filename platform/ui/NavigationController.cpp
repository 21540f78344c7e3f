/*
 * Keeps a stack of screens and, whenever its top changes, swaps the old top's view for the new
 * one's. The methods that change the stack first edit stack_ and each screen's link back to this
 * controller, then hand the old and new top to transition(), which makes the delegate and
 * appearance calls in order. While this controller's view is not loaded, only the stack and the
 * delegate calls take effect, and loadView() later embeds the screen that is then on top.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<NavigationController> NavigationController::withRoot(std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<NavigationController>();
  nav->initWithRootViewController(std::move(root));
  return nav;
}

void NavigationController::initWithRootViewController(std::shared_ptr<ViewController> root) {
  Stack stack;
  if (root) stack.push_back(std::move(root));
  setViewControllers(std::move(stack), false);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

void NavigationController::adopt(ViewController& controller) {
  // shared_from_this() needs a shared_ptr that already owns this controller, so screens cannot be
  // adopted from a constructor; withRoot() makes the object first and sets the root afterwards.
  controller.navigationController_ = std::static_pointer_cast<NavigationController>(shared_from_this());
}

void NavigationController::setViewControllers(Stack controllers, bool animated) {
  Stack unique;
  // Nulls and repeats are dropped and the first of equal entries stays: A, B, A becomes A, B, with
  // B on top.
  for (auto& c : controllers)
    if (c && std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(std::move(c));
  // Taken before stack_ is replaced; the copy keeps the old top alive until transition() is done
  // with it.
  const std::shared_ptr<ViewController> from = topViewController();
  for (const auto& old : stack_)
    if (std::find(unique.begin(), unique.end(), old) == unique.end()) old->navigationController_.reset();
  stack_ = std::move(unique);
  for (const auto& c : stack_) adopt(*c);
  transition(from, topViewController(), animated);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  const std::shared_ptr<ViewController> from = topViewController();
  adopt(*controller);
  stack_.push_back(controller);
  transition(from, controller, animated);
}

NavigationController::Stack NavigationController::popAbove(size_t index) {
  // The index must be that of a screen on the stack. With four screens and index 1, the last two
  // are copied out and the stack is cut to two.
  Stack popped(stack_.begin() + static_cast<ptrdiff_t>(index) + 1, stack_.end());
  stack_.resize(index + 1);
  for (const auto& c : popped) c->navigationController_.reset();
  return popped;
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) return nullptr;
  // The size check above keeps this unsigned subtraction from wrapping; with three screens, index
  // 1 stays and one screen is popped.
  Stack popped = popAbove(stack_.size() - 2);
  transition(popped.back(), topViewController(), animated);
  return popped.back();
}

NavigationController::Stack NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                       bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  // A target already on top also gives an empty result, and the recorded animated flag stays as it
  // was.
  if (!controller || it == stack_.end() || it + 1 == stack_.end()) return {};
  Stack popped = popAbove(static_cast<size_t>(it - stack_.begin()));
  transition(popped.back(), controller, animated);
  return popped;
}

NavigationController::Stack NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated) {
  lastAnimated_ = animated;
  // The same top before and after, even with other screens changed below it, gets no delegate or
  // appearance calls.
  if (from == to) return;
  auto delegate = delegate_.lock();
  if (to && delegate) delegate->willShowViewController(*this, *to, animated);
  if (isViewLoaded()) {
    if (from) from->viewWillDisappear(animated);
    if (to) {
      to->viewWillAppear(animated);
      // The new view goes in before the old one comes out, so there is no moment without a screen
      // between the two.
      embed(*to);
    }
    if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
    if (from) from->viewDidDisappear(animated);
    if (to) to->viewDidAppear(animated);
  }
  if (to && delegate) delegate->didShowViewController(*this, *to, animated);
}

void NavigationController::loadView() {
  ViewController::loadView();
  // transition() embeds nothing before the view is loaded, so a stack set earlier gets its top
  // view here.
  if (auto top = topViewController()) embed(*top);
}

void NavigationController::embed(ViewController& controller) {
  const std::shared_ptr<View>& v = controller.view();
  // Bounds, not frame: a subview is placed in its parent's own coordinates. The mask then keeps it
  // filling the parent through later resizes.
  v->setFrame(view()->bounds());
  v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  view()->addSubview(v);
}

void NavigationController::viewWillAppear(bool animated) {
  if (auto top = topViewController()) top->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated) {
  if (auto top = topViewController()) top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated) {
  if (auto top = topViewController()) top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated) {
  if (auto top = topViewController()) top->viewDidDisappear(animated);
}

}  // namespace platform
