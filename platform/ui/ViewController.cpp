/*
 * Builds a controller's view on first request and keeps the view's weak link back to its
 * controller matched to who holds it.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Environment.h"
#include "platform/ui/View.h"

namespace platform {

ViewController::~ViewController() = default;

const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(View::create(Environment::current().screenBounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // Cleared only while it still points here: another controller may have taken the old view since.
  if (view_ && view_ != view && view_->controller_.lock().get() == this) view_->controller_.reset();
  view_ = std::move(view);
  if (view_) view_->controller_ = sharedAs<ViewController>();
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  return view_ ? view_->superview() : nullptr;
}

void ViewController::loadView() { setView(View::create(Environment::current().screenBounds())); }

}  // namespace platform
