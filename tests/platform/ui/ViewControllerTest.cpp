/*
 * Checks that a view controller builds its view only when first asked for it, falls back to a
 * screen-sized view, and keeps a title and attached values.
 */
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"

namespace platform {
namespace {

class Screen : public ViewController {
 public:
  QMX_OBJECT(Screen, ViewController)
  int loads = 0;
  int didLoads = 0;

 protected:
  void loadView() override {
    ++loads;
    setView(View::create<Label>(Rect(0, 0, 10, 10)));
  }
  void viewDidLoad() override { ++didLoads; }
};

TEST(ViewControllerTest, TheViewLoadsOnceOnFirstUse) {
  auto screen = ViewController::create<Screen>();
  EXPECT_FALSE(screen->isViewLoaded());
  const auto& view = screen->view();
  EXPECT_TRUE(std::dynamic_pointer_cast<Label>(view));
  // The second request finds the view already there, so neither loading hook may run again.
  screen->view();
  EXPECT_EQ(screen->loads, 1);
  EXPECT_EQ(screen->didLoads, 1);
  EXPECT_EQ(screen->navigationController(), nullptr);
}

TEST(ViewControllerTest, DefaultViewIsScreenSizedAndValuesAttach) {
  auto plain = ViewController::create();
  EXPECT_EQ(plain->view()->frame(), Environment::current().screenBounds());
  plain->setTitle("行情");
  EXPECT_EQ(plain->title(), "行情");
  plain->setAttachedValue("showType", "-3");
  // The value was stored as text and is read as a number; a key never set gives a null value.
  EXPECT_EQ(plain->attachedValue("showType").intValue(), -3);
  EXPECT_TRUE(plain->attachedValue("showKind").isNull());
}

}  // namespace
}  // namespace platform
