/*
 * Turns touches into control events and runs the actions registered for them. The touch handlers
 * keep tracking_ and highlighted_ up to date first, then pass a set of event bits to
 * sendActionsForControlEvents, which walks entries_ and picks the kind of call from what each
 * entry holds. A touch sequence counts only after touchesBegan has set tracking_; the other
 * handlers ignore touches until then. State setters go through changeState, so redrawing and the
 * subclass hook follow real changes only.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/Responder.h"

namespace platform {

// Takes the field by reference so the three flags share one path. The field is written before
// stateDidChange, so an override sees the new state; setting the same value again causes no
// redraw.
void Control::changeState(bool& member, bool value) {
  if (member == value) return;
  member = value;
  setNeedsDisplay();
  stateDidChange();
}

void Control::setEnabled(bool enabled) { changeState(enabled_, enabled); }
void Control::setSelected(bool selected) { changeState(selected_, selected); }
void Control::setHighlighted(bool highlighted) { changeState(highlighted_, highlighted); }

// The bits combine: a disabled, selected control gives 2 | 4 = 6. Disabled is the inverse of the
// stored flag.
ControlState Control::state() const {
  unsigned s = 0;
  if (highlighted_) s |= static_cast<unsigned>(ControlState::Highlighted);
  if (!enabled_) s |= static_cast<unsigned>(ControlState::Disabled);
  if (selected_) s |= static_cast<unsigned>(ControlState::Selected);
  return static_cast<ControlState>(s);
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
  if (alignment == horizontalAlignment_) return;
  horizontalAlignment_ = alignment;
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
  if (alignment == verticalAlignment_) return;
  verticalAlignment_ = alignment;
  setNeedsLayout();
}

void Control::addTarget(const std::shared_ptr<Object>& target, std::string selector, ControlEvent events) {
  if (selector.empty()) return;
  for (Entry& e : entries_) {
    // Comparing hasTarget keeps a dead target apart from no target at all: both lock to null, and
    // without the test a responder chain action could be merged into an entry whose target is
    // gone.
    if (e.hasTarget == (target != nullptr) && !e.selector.empty() && e.selector == selector &&
        e.target.lock() == target) {
      e.events = e.events | events;
      return;
    }
  }
  entries_.push_back(Entry{target != nullptr, target, std::move(selector), {}, {}, events});
}

void Control::addTarget(const std::shared_ptr<Object>& target, TargetAction action, ControlEvent events) {
  if (!action) return;
  // Callables cannot be compared, so each call adds an entry, even for the same target. hasTarget
  // is true even when the target is null, and such an entry is skipped on sending.
  entries_.push_back(Entry{true, target, {}, std::move(action), {}, events});
}

void Control::addAction(Action action, ControlEvent events) {
  if (!action) return;
  entries_.push_back(Entry{false, {}, {}, {}, std::move(action), events});
}

void Control::removeTarget(const Object* target, std::string_view selector, ControlEvent events) {
  // Removing TouchUpInside (0x40) from an entry with 0x41 leaves TouchDown (0x01), and the entry
  // stays. A callable has an empty selector, so a removal that names a method passes it by.
  const auto keep = ~static_cast<uint32_t>(events);
  for (Entry& e : entries_) {
    if (target && (!e.hasTarget || e.target.lock().get() != target)) continue;
    if (!selector.empty() && e.selector != selector) continue;
    e.events = static_cast<ControlEvent>(static_cast<uint32_t>(e.events) & keep);
  }
  std::erase_if(entries_, [](const Entry& e) { return static_cast<uint32_t>(e.events) == 0; });
}

std::vector<std::string> Control::actionsForTarget(const Object* target, ControlEvent event) const {
  std::vector<std::string> names;
  for (const Entry& e : entries_) {
    // A null target asks for the entries added without one, not for those of every target as in
    // removeTarget. Callables have no name and are not listed.
    const bool sameTarget = target ? e.hasTarget && e.target.lock().get() == target : !e.hasTarget;
    if (sameTarget && !e.selector.empty() && intersects(e.events, event)) names.push_back(e.selector);
  }
  return names;
}

ControlEvent Control::allControlEvents() const {
  uint32_t all = 0;
  for (const Entry& e : entries_) all |= static_cast<uint32_t>(e.events);
  return static_cast<ControlEvent>(all);
}

// Works on a copy of the entries: an action removed by an earlier one still runs in this send, and
// one added during it waits for the next. Each entry runs at most once, however many of the events
// it matches.
void Control::sendActionsForControlEvents(ControlEvent events) {
  // An action may add or remove actions, or drop the last reference to this control.
  const std::vector<Entry> entries = entries_;
  const std::shared_ptr<Object> self = shared_from_this();
  for (const Entry& e : entries) {
    if (!intersects(e.events, events)) continue;
    if (!e.hasTarget) {
      if (!e.selector.empty()) {
        Responder::sendAction(e.selector, nullptr, self);
      } else {
        e.action(*this);
      }
      continue;
    }
    std::shared_ptr<Object> target = e.target.lock();
    // The locked pointer also keeps the target alive during its own action.
    if (!target) continue;
    if (e.targetAction) {
      e.targetAction(*target, *this);
    } else {
      perform(target.get(), e.selector, objectArg(self));
    }
  }
}

void Control::touchesBegan(const Touches& touches) {
  if (!enabled_ || touches.empty()) return;
  // Set before the actions run, so they see the control as tracking and highlighted. A disabled
  // control does not start tracking, so the rest of that touch is ignored too.
  tracking_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(touches.front().tapCount > 1 ? ControlEvent::TouchDown | ControlEvent::TouchDownRepeat
                                                           : ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touches& touches) {
  if (!tracking_ || touches.empty()) return;
  const bool inside = pointInside(touches.front().locationIn(this));
  // The highlight doubles as the record of whether the finger was last inside, so it must be read
  // before setHighlighted overwrites it.
  const bool wasInside = highlighted_;
  setHighlighted(inside);
  ControlEvent events = inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
  // Leaving the bounds sends TouchDragOutside and TouchDragExit in one call, so an action
  // registered for both runs once.
  if (inside != wasInside) events = events | (inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
  sendActionsForControlEvents(events);
}

void Control::touchesEnded(const Touches& touches) {
  if (!tracking_ || touches.empty()) return;
  // Tracking and highlight end before the event goes out, so an action finds the control at rest.
  tracking_ = false;
  setHighlighted(false);
  const bool inside = pointInside(touches.front().locationIn(this));
  sendActionsForControlEvents(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const Touches& touches) {
  (void)touches;
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEvent::TouchCancel);
}

}  // namespace platform
