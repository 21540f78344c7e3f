#pragma once
// Control: a view that tracks touches and reports control events to its targets.
// Targets are not retained: a target that is gone is skipped. Actions run in the
// order they were added. An action is a callable, or a method name performed on the
// target by invocation by method name with the control as argument (a target
// without that method is skipped). A method name added without a target goes to the
// first responder, or to the first link of its chain that has the method.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

// The platform's state bits; Normal is no bit.
enum class ControlState : unsigned {
  Normal = 0,
  Highlighted = 1u << 0,
  Disabled = 1u << 1,
  Selected = 1u << 2,
};

constexpr ControlState operator|(ControlState a, ControlState b) {
  return static_cast<ControlState>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// The platform's event bits.
enum class ControlEvent : uint32_t {
  TouchDown = 1u << 0,
  TouchDownRepeat = 1u << 1,
  TouchDragInside = 1u << 2,
  TouchDragOutside = 1u << 3,
  TouchDragEnter = 1u << 4,
  TouchDragExit = 1u << 5,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
  EditingDidBegin = 1u << 16,
  EditingChanged = 1u << 17,
  EditingDidEnd = 1u << 18,
  EditingDidEndOnExit = 1u << 19,
  AllTouchEvents = 0x00000FFFu,
  AllEditingEvents = 0x000F0000u,
  AllEvents = 0xFFFFFFFFu,
};

constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
  return static_cast<ControlEvent>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
// True when the two sets share an event.
constexpr bool intersects(ControlEvent a, ControlEvent b) {
  return (static_cast<uint32_t>(a) & static_cast<uint32_t>(b)) != 0;
}

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
 public:
  QMX_VIEW(Control, View)

  using Action = std::function<void(Control& sender)>;
  using TargetAction = std::function<void(Object& target, Control& sender)>;

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  // Virtual, so a control that shows its state in parts of its own (a caption) follows a
  // change made through any reference to it.
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  ControlState state() const;
  bool isTracking() const { return tracking_; }

  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
  ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(ContentVerticalAlignment alignment);

  // The same target and method name for more events adds the events to the
  // existing action (it still runs once per send). A null target: the responder chain.
  void addTarget(const std::shared_ptr<Object>& target, std::string selector, ControlEvent events);
  // Runs while the target lives.
  void addTarget(const std::shared_ptr<Object>& target, TargetAction action, ControlEvent events);
  // An action without a target.
  void addAction(Action action, ControlEvent events);
  // Takes the events off the target's actions (all its actions for an empty
  // selector; every target's for a null target); an action left with no event goes.
  void removeTarget(const Object* target, std::string_view selector, ControlEvent events);
  // The method names the target has for the event.
  std::vector<std::string> actionsForTarget(const Object* target, ControlEvent event) const;
  ControlEvent allControlEvents() const;
  // Runs every action registered for any of the events, in registration order.
  void sendActionsForControlEvents(ControlEvent events);

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 protected:
  Control() = default;
  // After enabled, selected or highlighted changed.
  virtual void stateDidChange() {}

 private:
  struct Entry {
    bool hasTarget = false;
    std::weak_ptr<Object> target;
    std::string selector;        // a method name, or empty for a callable
    TargetAction targetAction;
    Action action;
    ControlEvent events = ControlEvent::TouchUpInside;
  };

  void changeState(bool& member, bool value);

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::Center;
  std::vector<Entry> entries_;
};

}  // namespace platform
