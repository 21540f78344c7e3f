/*
 * Checks who holds the focus, how it passes from one responder to another, and how an action
 * without a target climbs the responder chain. The fixture builds a window with a root controller,
 * whose view holds a panel with two views that can take the focus. The focus and the method
 * registry are shared by the whole process, so teardown resets both for the next test.
 */
#include "platform/ui/Responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// A view that takes the focus like a text input, and may refuse to give it up.
class FocusView : public View {
 public:
  QMX_VIEW(FocusView, View)
  bool refuseResign = false;
  // These count the notifications, so a test can tell one handover from a repeated one.
  int became = 0;
  int resigned = 0;
  bool canBecomeFirstResponder() const override { return true; }
  bool canResignFirstResponder() const override { return !refuseResign; }

 protected:
  FocusView() = default;
  void didBecomeFirstResponder() override { ++became; }
  void didResignFirstResponder() override { ++resigned; }
};

class ResponderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_->setRootViewController(controller_);
    controller_->view()->addSubview(panel_);
    panel_->addSubview(field_);
    panel_->addSubview(other_);
  }
  void TearDown() override {
    // The focus is static and would outlast the test. A view that still refuses to resign has to
    // be made willing first, or it would keep the focus.
    if (auto first = Responder::firstResponder()) {
      if (auto f = std::dynamic_pointer_cast<FocusView>(first)) f->refuseResign = false;
      first->resignFirstResponder();
    }
    // The handler that a test adds refers to that test's local variables, so it must not stay
    // registered. Doing it here also covers a test that an assertion ended early.
    MethodRegistry::shared().removeMethod(ViewController::staticClassName(), "onSave:");
    MethodRegistry::shared().removeMethod(Application::staticClassName(), "onSave:");
    Application::shared()->removeAllWindows();
  }

  std::shared_ptr<Window> window_ = View::create<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<ViewController> controller_ = ViewController::create();
  std::shared_ptr<View> panel_ = View::create(Rect(0, 0, 320, 200));
  std::shared_ptr<FocusView> field_ = View::create<FocusView>(Rect(10, 10, 200, 30));
  std::shared_ptr<FocusView> other_ = View::create<FocusView>(Rect(10, 50, 200, 30));
};

TEST_F(ResponderTest, OneResponderHoldsTheFocusAndHandsItOver) {
  EXPECT_FALSE(panel_->becomeFirstResponder());  // a plain view cannot take it
  ASSERT_TRUE(field_->becomeFirstResponder());
  EXPECT_TRUE(field_->isFirstResponder());
  EXPECT_EQ(Responder::firstResponder(), field_);
  // Taking the focus makes the former holder resign first, and it is told so once.
  ASSERT_TRUE(other_->becomeFirstResponder());
  EXPECT_EQ(field_->resigned, 1);
  EXPECT_FALSE(field_->isFirstResponder());
  // A view without the focus has nothing to give up.
  EXPECT_TRUE(panel_->resignFirstResponder());
  EXPECT_TRUE(other_->isFirstResponder());
}

TEST_F(ResponderTest, AResponderThatRefusesToResignKeepsTheFocus) {
  ASSERT_TRUE(field_->becomeFirstResponder());
  field_->refuseResign = true;
  // The request fails because the present holder is asked to resign and says no; nothing changes
  // hands.
  EXPECT_FALSE(other_->becomeFirstResponder());
  EXPECT_FALSE(field_->resignFirstResponder());
  EXPECT_TRUE(field_->isFirstResponder());
}

TEST_F(ResponderTest, LeavingTheScreenOrGoingAwayGivesTheFocusUp) {
  ASSERT_TRUE(field_->becomeFirstResponder());
  // An ancestor is removed, not the field itself: leaving the window with a whole subtree gives up
  // the focus too. The fixture still owns the field, so its count can be read.
  panel_->removeFromSuperview();
  EXPECT_EQ(Responder::firstResponder(), nullptr);
  EXPECT_EQ(field_->resigned, 1);
  // A view outside any window may take the focus. When it is destroyed, the first responder must
  // read as null, not as a dangling pointer.
  auto temporary = View::create<FocusView>(Rect());
  ASSERT_TRUE(temporary->becomeFirstResponder());
  temporary.reset();
  EXPECT_EQ(Responder::firstResponder(), nullptr);
}

TEST_F(ResponderTest, TheChainRunsThroughControllerWindowAndApplication) {
  std::vector<const Responder*> chain;
  // Holding a shared pointer keeps the current link alive while the walk goes on. The controller
  // comes between its own view and the window.
  for (std::shared_ptr<Responder> r = field_; r; r = r->nextResponder()) chain.push_back(r.get());
  const std::vector<const Responder*> want = {field_.get(), panel_.get(), controller_->view().get(),
                                              controller_.get(), window_.get(), Application::shared().get()};
  EXPECT_EQ(chain, want);
}

TEST_F(ResponderTest, AnActionWithoutTargetGoesToTheFirstResponderChain) {
  std::vector<std::string> got;
  // The method is registered for the controller's class alone, so the search must climb past the
  // field, the panel and the controller's view to find it. The text records both the object that
  // ran it and the sender.
  MethodRegistry::shared().addMethod(ViewController::staticClassName(), "onSave:",
                                     [&](Object& self, const std::any& sender, const std::any&) {
                                       got.push_back(std::string(self.className()) + " from " +
                                                     std::string(anyObject(sender)->className()));
                                       return std::any();
                                     });
  // Placed below the two fields, so the tap at (10, 110) reaches the button and not a field.
  auto button = View::create<Button>(Rect(0, 100, 80, 40));
  panel_->addSubview(button);
  // A null target means that the receiver is looked up when the action fires, starting from the
  // first responder.
  button->addTarget(nullptr, "onSave:", ControlEvent::TouchUpInside);
  EXPECT_EQ(button->actionsForTarget(nullptr, ControlEvent::TouchUpInside), std::vector<std::string>{"onSave:"});
  // No first responder: nobody hears it.
  window_->tap({10, 110});
  EXPECT_TRUE(got.empty());
  // Now the chain has a starting point, and it leads up to the controller.
  ASSERT_TRUE(field_->becomeFirstResponder());
  window_->tap({10, 110});
  EXPECT_EQ(got, std::vector<std::string>{"ViewController from Button"});
  // With a target given, only the target is asked.
  EXPECT_FALSE(Responder::sendAction("onSave:", panel_.get(), button));
  // The controller has the method itself, so this call runs it and the list grows to two.
  EXPECT_TRUE(Responder::sendAction("onSave:", controller_.get(), button));
  EXPECT_EQ(got.size(), 2u);
}

}  // namespace
}  // namespace platform
