#include "platform/ui/ViewController.h"

#include "platform/ui/Environment.h"
#include "platform/ui/View.h"

namespace platform {

ViewController::~ViewController() = default;

const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) view_ = View::create(Environment::current().screenBounds());
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() { setView(View::create(Environment::current().screenBounds())); }

}  // namespace platform
