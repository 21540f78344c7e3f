/*
 * Exercises how a control stores its actions, picks those that match an event and runs them.
 * Actions come in as closures, as closures tied to a target, or as selector names looked up in
 * MethodRegistry when the event is sent. Most tests call sendActionsForControlEvents directly; the
 * last one drives touches through a window to see which events the control makes of them. Closures
 * append to a local log or counter, which is then compared with the expected order or count.
 */
#include "platform/ui/Control.h"

#include <gtest/gtest.h>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// A bare target: it has no methods of its own, so whatever a selector reaches on it must have been
// added through MethodRegistry.
class Receiver : public Object {
 public:
  QMX_OBJECT(Receiver, Object)
};

// Adds no behaviour to Control, so the tests see the base class alone. The constructor is
// protected, and instances are made through View::create.
class PlainControl : public Control {
 public:
  QMX_VIEW(PlainControl, Control)

 protected:
  PlainControl() = default;
};

TEST(ControlTest, ActionsRunInRegistrationOrderForTheirEvents) {
  auto control = View::create<PlainControl>(Rect(0, 0, 40, 40));
  auto target = std::make_shared<Receiver>();
  std::vector<std::string> log;
  control->addAction([&](Control&) { log.push_back("first"); }, ControlEvent::TouchUpInside);
  // Registered for two events with one mask, so this action must appear in both sends below, each
  // time at its place in registration order.
  control->addTarget(target, [&](Object& t, Control& sender) {
    EXPECT_EQ(&t, target.get());
    EXPECT_EQ(&sender, control.get());
    log.push_back("target");
  }, ControlEvent::TouchUpInside | ControlEvent::ValueChanged);
  control->addAction([&](Control&) { log.push_back("value only"); }, ControlEvent::ValueChanged);
  control->addAction([&](Control&) { log.push_back("last"); }, ControlEvent::TouchUpInside);

  control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "target", "last"}));
  log.clear();
  control->sendActionsForControlEvents(ControlEvent::ValueChanged);
  EXPECT_EQ(log, (std::vector<std::string>{"target", "value only"}));
  log.clear();
  control->sendActionsForControlEvents(ControlEvent::TouchDown);
  EXPECT_TRUE(log.empty());
}

TEST(ControlTest, TargetsAreWeakAndSkippedWhenGone) {
  auto control = View::create<PlainControl>();
  int calls = 0;
  auto target = std::make_shared<Receiver>();
  std::weak_ptr<Receiver> watch = target;
  // The closure captures only the counter. Capturing target by value would keep it alive and the
  // weak_ptr check below would fail.
  control->addTarget(target, [&](Object&, Control&) { ++calls; }, ControlEvent::TouchUpInside);
  target.reset();
  EXPECT_TRUE(watch.expired()) << "the control does not keep its target alive";
  control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  EXPECT_EQ(calls, 0);
}

TEST(ControlTest, SelectorActionsGoThroughTheMethodRegistry) {
  auto control = View::create<PlainControl>();
  auto target = std::make_shared<Receiver>();
  std::vector<std::shared_ptr<Object>> senders;
  // A selector action hands the sending control over as the first argument, wrapped in std::any;
  // anyObject takes it out again.
  MethodRegistry::shared().addMethod(*target, "OnTap:", [&](Object&, const std::any& a1, const std::any&) {
    senders.push_back(anyObject(a1));
    return std::any();
  });
  control->addTarget(target, "OnTap:", ControlEvent::TouchUpInside);
  control->addTarget(target, "OnTap:", ControlEvent::ValueChanged);  // merged, not doubled
  control->addTarget(target, "OnMissing:", ControlEvent::TouchUpInside);
  // Both events are sent in one call. The merged OnTap: entry matches both bits but runs once, and
  // OnMissing: finds no method and is passed over, which leaves one sender.
  control->sendActionsForControlEvents(ControlEvent::TouchUpInside | ControlEvent::ValueChanged);
  ASSERT_EQ(senders.size(), 1u) << "a missing method does nothing; a merged action runs once";
  EXPECT_EQ(senders[0].get(), control.get());
  EXPECT_EQ(control->actionsForTarget(target.get(), ControlEvent::ValueChanged),
            (std::vector<std::string>{"OnTap:"}));

  // Taking off TouchUpInside clears that part of the merged entry's mask; the entry itself stays
  // for ValueChanged.
  control->removeTarget(target.get(), "OnTap:", ControlEvent::TouchUpInside);
  control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  EXPECT_EQ(senders.size(), 1u);
  control->sendActionsForControlEvents(ControlEvent::ValueChanged);
  EXPECT_EQ(senders.size(), 2u) << "only the named events were taken off";
  // A null target with AllEvents clears the registrations of all targets, so the control is left
  // with no event bits.
  control->removeTarget(nullptr, "", ControlEvent::AllEvents);
  EXPECT_EQ(static_cast<uint32_t>(control->allControlEvents()), 0u);
}

TEST(ControlTest, ActionsMayChangeTheListWhileItIsSent) {
  auto control = View::create<PlainControl>();
  int later = 0;
  // This action removes itself while it is running and then adds a new one. The send must
  // therefore neither lose its place in the list nor destroy the running closure, and must not
  // pick up the new entry. The second send finds just the added action, so later becomes 1.
  control->addAction([&](Control& c) {
    c.removeTarget(nullptr, "", ControlEvent::AllEvents);
    c.addAction([&](Control&) { ++later; }, ControlEvent::TouchUpInside);
  }, ControlEvent::TouchUpInside);
  control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  EXPECT_EQ(later, 0) << "an action added during a send waits for the next one";
  control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
  EXPECT_EQ(later, 1);
}

TEST(ControlTest, TouchesBecomeControlEvents) {
  auto window = View::create<Window>(Rect(0, 0, 200, 200));
  // The control covers 10 to 60 on both axes, so (20, 20) is inside and (150, 150) lies far enough
  // out to count as having left it.
  auto control = View::create<PlainControl>(Rect(10, 10, 50, 50));
  window->addSubview(control);
  std::vector<ControlEvent> events;
  // Each event gets its own action, and e is captured by value because the loop variable is gone
  // by the time the action runs.
  for (ControlEvent e : {ControlEvent::TouchDown, ControlEvent::TouchUpInside, ControlEvent::TouchUpOutside,
                         ControlEvent::TouchDragExit})
    control->addAction([&events, e](Control&) { events.push_back(e); }, e);

  window->tap({20, 20});
  EXPECT_EQ(events, (std::vector<ControlEvent>{ControlEvent::TouchDown, ControlEvent::TouchUpInside}));
  EXPECT_FALSE(control->isHighlighted());

  events.clear();
  window->sendTouch(TouchPhase::Began, {20, 20});
  EXPECT_TRUE(control->isHighlighted());
  // Leaving the control drops the highlight and sends TouchDragExit at once, but the touch still
  // belongs to the control, so lifting the finger out there gives TouchUpOutside.
  window->sendTouch(TouchPhase::Moved, {150, 150});
  EXPECT_FALSE(control->isHighlighted());
  window->sendTouch(TouchPhase::Ended, {150, 150});
  EXPECT_EQ(events, (std::vector<ControlEvent>{ControlEvent::TouchDown, ControlEvent::TouchDragExit,
                                               ControlEvent::TouchUpOutside}));

  events.clear();
  control->setEnabled(false);
  EXPECT_EQ(control->state(), ControlState::Disabled);
  window->tap({20, 20});
  EXPECT_TRUE(events.empty()) << "a disabled control sends nothing";
}

}  // namespace
}  // namespace platform
