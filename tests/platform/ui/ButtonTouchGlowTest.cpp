// The button's glow while a touch holds it, seen through the recording context.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// The round fills drawn inside the button (its title and picture draw nothing round).
std::vector<RecordingContext::Operation> glow(Button& button) {
  RecordingContext recording;
  drawViewTree(button, recording);
  std::vector<RecordingContext::Operation> rings;
  // The corner radius is what tells the glow from other fills, and the drawing order is kept, so
  // callers can index the rings by it.
  for (const auto& op : recording.operationsOf(RecordingContext::Kind::FillRect))
    if (op.cornerRadius > 0) rings.push_back(op);
  return rings;
}

TEST(ButtonTouchGlowTest, GlowsOnlyWhileHighlightedAndAsked) {
  struct Case {
    const char* why;
    bool asked;
    bool highlighted;
    size_t rings;
  };
  const Case cases[] = {
      {"asked and pressed", true, true, 3},
      {"asked, not pressed", true, false, 0},
      {"pressed, not asked", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new button for each case, so no highlight is left over from the one before.
    auto button = View::create<Button>(Rect(0, 0, 60, 30));
    button->setShowsTouchWhenHighlighted(c.asked);
    button->setHighlighted(c.highlighted);
    const auto rings = glow(*button);
    ASSERT_EQ(rings.size(), c.rings);
    // The checks below index into the rings, so cases that expect none stop here.
    if (rings.empty()) continue;
    // Centred on the button, largest first, all faint white.
    EXPECT_EQ(rings[0].rect, Rect(10, -5, 40, 40));
    EXPECT_EQ(rings[0].cornerRadius, Button::kTouchGlowRadius);
    for (const auto& r : rings) {
      // The centre of a 60 x 30 button is (30, 15). The 40 wide outer ring therefore starts at 30
      // - 20 = 10 and 15 - 20 = -5, reaching past the button's top and bottom.
      EXPECT_EQ(r.rect.midX(), 30);
      EXPECT_EQ(r.rect.midY(), 15);
      EXPECT_EQ(r.color.redComponent(), 1);
      EXPECT_LT(r.color.alpha(), 0.5);
    }
    EXPECT_GT(rings[0].rect.width(), rings[2].rect.width());
  }
}

TEST(ButtonTouchGlowTest, ATouchHeldOnTheButtonShowsTheGlowUntilItEnds) {
  auto window = View::create<Window>(Rect(0, 0, 200, 200));
  auto button = View::create<Button>(Rect(20, 20, 60, 30));
  button->setShowsTouchWhenHighlighted(true);
  window->addSubview(button);
  // The window point (50, 35) is the button's centre, 20 + 30 and 20 + 15, so the touch lands on
  // it and highlights it.
  window->sendTouch(TouchPhase::Began, Point{50, 35});
  EXPECT_EQ(glow(*button).size(), 3u);
  window->sendTouch(TouchPhase::Ended, Point{50, 35});
  EXPECT_TRUE(glow(*button).empty());
  // The application is shared, so its window list is emptied for the tests that follow.
  Application::shared()->removeAllWindows();
}

}  // namespace
}  // namespace platform
