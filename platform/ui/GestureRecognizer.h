#pragma once
// GestureRecognizer: watches the touches of the view it is attached to (and of the views
// inside it) and turns them into a gesture. The window hands every touch that begins in
// the view's tree to its recognisers (those whose delegate lets them receive it) before
// the view sees it. When a recogniser recognises its gesture, its actions run, and with
// cancelsTouchesInView the touched view gets touchesCancelled instead of the rest of the
// touch. Targets and the delegate are not retained. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/Touch.h"

namespace platform {

class View;

// The platform's numbering; Recognized is Ended.
enum class GestureRecognizerState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };

class GestureRecognizer : public Object {
 public:
  QMX_OBJECT(GestureRecognizer, Object)

  using Action = std::function<void(GestureRecognizer& recognizer)>;

  template <class T = GestureRecognizer>
  static std::shared_ptr<T> create() {
    return std::shared_ptr<T>(new T());
  }

  // The method named `selector` is performed on the target with the recogniser as its
  // argument (invocation by method name); an empty selector adds nothing.
  void addTarget(const std::shared_ptr<Object>& target, std::string selector);
  void addAction(Action action);
  void removeTarget(const Object* target, const std::string& selector);

  GestureRecognizerState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  // Switching off cancels a gesture under way.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<View> view() const { return view_.lock(); }

  // Where the last touch was, in the view's coordinates (window coordinates for nullptr).
  Point locationInView(const View* view) const;

  // Called by the window for each phase of a touch it hands over.
  void handleTouches(TouchPhase phase, const Touches& touches);
  // True once the gesture was recognised (Began, Changed or Ended) in this touch.
  bool hasRecognized() const { return recognized_; }
  // Back to Possible for the next touch.
  void reset();

 protected:
  GestureRecognizer() = default;

  virtual void touchesBegan(const Touches& touches) { (void)touches; }
  virtual void touchesMoved(const Touches& touches) { (void)touches; }
  virtual void touchesEnded(const Touches& touches) { (void)touches; }
  virtual void touchesCancelled(const Touches& touches);
  // Subclasses move the state with this: leaving Possible asks the delegate first, and
  // Began, Changed and Ended run the actions.
  void setState(GestureRecognizerState state);
  // Window coordinates of the last touch seen.
  Point lastWindowLocation() const { return lastLocation_; }

 private:
  friend class View;

  struct Entry {
    bool hasTarget = false;
    std::weak_ptr<Object> target;
    std::string selector;
    Action action;
  };

  void sendActions();

  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool recognized_ = false;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::weak_ptr<View> view_;
  std::vector<Entry> entries_;
  Point lastLocation_;
};

}  // namespace platform
