#pragma once
// ViewController: one screen. Its view is made on first use by loadView (by
// default a plain view the size of the screen), followed by viewDidLoad. The
// appearance hooks are called by the navigation controller that shows it.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/ui/Responder.h"

namespace platform {

class NavigationController;
class View;

class ViewController : public Responder {
 public:
  QMX_OBJECT(ViewController, Responder)

  template <class T = ViewController, class... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

  ViewController() = default;
  ~ViewController() override;

  // Loads the view when it is not there yet.
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  // The superview of its view (the chain runs on from there).
  std::shared_ptr<Responder> nextResponder() const override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  // The navigation controller whose stack holds this screen, if any.
  std::shared_ptr<NavigationController> navigationController() const { return navigationController_.lock(); }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  // Values any code may attach to a screen under its own keys; a missing key reads null.
  const Value& attachedValue(std::string_view key) const { return attached_[key]; }
  void setAttachedValue(std::string key, Value value) { attached_.set(std::move(key), std::move(value)); }

  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }

 protected:
  // Makes the view and sets it with setView.
  virtual void loadView();
  virtual void viewDidLoad() {}

 private:
  friend class NavigationController;

  std::shared_ptr<View> view_;
  std::string title_;
  std::weak_ptr<NavigationController> navigationController_;
  bool hidesBottomBarWhenPushed_ = false;
  Dictionary attached_;
};

}  // namespace platform
