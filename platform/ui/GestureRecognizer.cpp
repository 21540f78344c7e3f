/*
 * Feeds touch phases to the overridable touch hooks and runs the registered actions as the state
 * moves. Hooks report progress through setState, which may consult the delegate and then calls
 * sendActions, so actions run synchronously inside handleTouches. Once Failed or Cancelled, a
 * recogniser ignores touches until reset puts it back to Possible.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/View.h"

namespace platform {

void GestureRecognizer::addTarget(const std::shared_ptr<Object>& target, std::string selector) {
  if (selector.empty()) return;
  entries_.push_back(Entry{true, target, std::move(selector), {}});
}

void GestureRecognizer::addAction(Action action) {
  if (action) entries_.push_back(Entry{false, {}, {}, std::move(action)});
}

// A null target or an empty selector matches anything, but entries made by addAction are never
// removed here. A destroyed target locks to null, so its entry goes only when `target` is null.
void GestureRecognizer::removeTarget(const Object* target, const std::string& selector) {
  std::erase_if(entries_, [&](const Entry& e) {
    return e.hasTarget && (!target || e.target.lock().get() == target) && (selector.empty() || e.selector == selector);
  });
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // enabled_ is already false here, so an action run by this cancel sees the recogniser switched
  // off.
  if (!enabled_ && (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed))
    setState(GestureRecognizerState::Cancelled);
}

Point GestureRecognizer::locationInView(const View* view) const {
  return view ? view->convertPointFrom(lastLocation_, nullptr) : lastLocation_;
}

void GestureRecognizer::handleTouches(TouchPhase phase, const Touches& touches) {
  if (!enabled_ || touches.empty()) return;
  if (state_ == GestureRecognizerState::Failed || state_ == GestureRecognizerState::Cancelled) return;
  lastLocation_ = touches.front().windowLocation;
  const std::shared_ptr<Object> keep = shared_from_this();  // an action may drop the last reference
  switch (phase) {
    case TouchPhase::Began: touchesBegan(touches); break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary: touchesMoved(touches); break;
    case TouchPhase::Ended: touchesEnded(touches); break;
    case TouchPhase::Cancelled: touchesCancelled(touches); break;
  }
}

void GestureRecognizer::touchesCancelled(const Touches& touches) {
  (void)touches;
  if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Cancelled);
  } else if (state_ == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

// Writes state_ directly: going through setState is not needed, as no delegate is asked and no
// action runs.
void GestureRecognizer::reset() {
  state_ = GestureRecognizerState::Possible;
  recognized_ = false;
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  if (state_ == GestureRecognizerState::Possible &&
      (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended)) {
    // A refusal returns before recognized_ is set, so hasRecognized stays false and no action
    // runs.
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
      state_ = GestureRecognizerState::Failed;
      return;
    }
  }
  // Stored before the actions run, because they read the new state through state().
  state_ = state;
  switch (state) {
    case GestureRecognizerState::Began:
    case GestureRecognizerState::Changed:
    case GestureRecognizerState::Ended:
      recognized_ = true;
      sendActions();
      break;
    case GestureRecognizerState::Cancelled:
      // Actions hear of a cancel only if an earlier state reached them.
      if (recognized_) sendActions();
      break;
    default: break;
  }
}

void GestureRecognizer::sendActions() {
  const std::vector<Entry> entries = entries_;  // an action may add or remove actions
  const std::shared_ptr<Object> self = shared_from_this();
  for (const Entry& e : entries) {
    if (!e.hasTarget) {
      e.action(*this);
      continue;
    }
    // The lock keeps the target alive during the call; an expired target is skipped.
    if (auto target = e.target.lock()) perform(target.get(), e.selector, objectArg(self));
  }
}

}  // namespace platform
