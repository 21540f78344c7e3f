/*
 * Checks a progress overlay, a box with a spinner and a message, of which one shared instance
 * lives in a global pointer. The static show and hide calls only queue work, so a test calls run()
 * to drain the main run loop before it looks at the result. A touch tells the delegate and makes
 * the overlay transparent, but leaves it in place for the next show; only hiding removes it. The
 * remaining tests cover the box's measurements, use from another thread, a missing key window and
 * the turn that follows the status bar.
 */
#include "Vantel/widgets/qmxUIProgressView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"

namespace {

using platform::Rect;
using platform::Size;
using platform::View;

// Expects the shared overlay as the sender, so it suits overlays shown through showWithMsg and not
// ones a test creates itself.
class CountingDelegate : public qmxUIProgressViewDelegate {
 public:
  void qmxUIProgressViewCancel(qmxUIProgressView& view) override {
    EXPECT_EQ(&view, g_qmxUIProgressView.get());
    ++cancels;
  }
  int cancels = 0;
};

class qmxUIProgressViewTest : public ::testing::Test {
 protected:
  void SetUp() override { makeWindow(320, 480); }
  // The overlay is global and would outlive the test. Hiding is only queued, so the loop has to
  // run before the windows go.
  void TearDown() override {
    qmxUIProgressView::hidden();
    platform::RunLoop::main().runPending();
    platform::Application::shared()->removeAllWindows();
  }
  void makeWindow(double w, double h) {
    key_ = View::create<platform::Window>(Rect(0, 0, w, h));
    key_->makeKeyAndVisible();
  }
  // The overlays on the key window.
  size_t overlaysOnWindow() const {
    // Looks at the window's direct subviews by class name, so it would also find a second overlay
    // that the global pointer does not refer to.
    size_t n = 0;
    for (const auto& sub : key_->subviews()) n += sub->isKindOf("qmxUIProgressView") ? 1 : 0;
    return n;
  }
  static void run() { platform::RunLoop::main().runPending(); }

  // Each character half its size wide, lines as high as the size: at 12, 6 x 12.
  platform::TextMeasurer::Scope measurer_{std::make_shared<platform::FixedTextMeasurer>(0.5, 1.0)};
  // The scopes are members, so they are in force before SetUp and until after TearDown, which
  // still runs queued overlay work.
  platform::Environment::Scope env_{platform::Environment{}};
  testsupport::ManualClock clock_;
  std::shared_ptr<platform::Window> key_;
};

// On the 320 x 480 window the box adds 20 points on each side of its content. The 37-point spinner
// gives 37 + 40 = 77 across, since the short text is only 6 * 6 = 36 wide. Down it is 37 + 5 + 24
// + 40 = 106, with room for two lines of 12 even when the text needs one. The box starts at (480 -
// 106) / 2 = 187, so the spinner lies at 207 and the label at 207 + 37 + 5 = 249.
TEST_F(qmxUIProgressViewTest, BoxFitsTheSpinnerAndUpToTwoLinesOfText) {
  const std::string longText(60, 'x');  // 360 wide: capped at 320 - 80
  struct Case {
    const char* why;
    std::vector<std::optional<std::string>> shows;  // the last one is measured
    std::string text;
    Size box;
    Rect spinner;
    Rect label;
  };
  // An empty text drops both the label's height and the gap, so the box is 77 high and starts at
  // 201.5, rounded to 202. The long case before it shows that no size from the earlier message
  // remains.
  const Case cases[] = {
      {"short", {"请稍候..."}, "请稍候...", {77, 106}, Rect(142, 207, 37, 37), Rect(142, 249, 36, 24)},
      {"long: capped at the widest content", {longText}, longText, {280, 106}, Rect(142, 207, 37, 37),
       Rect(40, 249, 240, 24)},
      {"two lines of a wrapped message", {std::string(50, 'y')}, std::string(50, 'y'), {280, 106},
       Rect(142, 207, 37, 37), Rect(40, 249, 240, 24)},
      {"missing: the default text", {std::nullopt}, "请稍候...", {77, 106}, Rect(142, 207, 37, 37),
       Rect(142, 249, 36, 24)},
      {"empty after a long one: the spinner alone", {longText, ""}, "", {77, 77}, Rect(142, 222, 37, 37),
       Rect(160, 259, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The messages are queued together and then run in order, so the last one decides what is
    // measured.
    for (const auto& msg : c.shows) qmxUIProgressView::showWithMsg(msg);
    run();
    const auto overlay = g_qmxUIProgressView;
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->szSize(), c.box);
    EXPECT_EQ(overlay->pIndicator()->frame(), c.spinner);
    EXPECT_EQ(overlay->pLabel()->frame(), c.label);
    EXPECT_EQ(overlay->pLabel()->text(), c.text);
    EXPECT_EQ(overlay->nsShowMsg(), c.text);
    EXPECT_EQ(overlay->pLabel()->numberOfLines(), 2);
    EXPECT_TRUE(overlay->pIndicator()->isAnimating());

    platform::RecordingContext context;
    platform::drawViewTree(*overlay, context);
    std::vector<platform::RecordingContext::Operation> fills;
    for (const auto& fill : context.operationsOf(platform::RecordingContext::Kind::FillRect))
      if (fill.color == platform::Color::white(0.2, 0.8)) fills.push_back(fill);  // not the spinner's spokes
    ASSERT_EQ(fills.size(), 1u);
    // The origin is rounded to whole points: a 77-point box starts at 121.5, which becomes 122.
    EXPECT_EQ(fills[0].rect, Rect(std::round((320 - c.box.width) / 2), std::round((480 - c.box.height) / 2), c.box.width,
                                  c.box.height));
    EXPECT_DOUBLE_EQ(fills[0].cornerRadius, 10);
    // A missing message must be replaced before it is put into text, since formatting a null
    // string would show up as this word.
    for (const auto& text : context.texts()) EXPECT_EQ(text.find("(null)"), std::string::npos);
    qmxUIProgressView::hidden();
    run();
  }
}

TEST_F(qmxUIProgressViewTest, NarrowScreenGivesNoNegativeSizes) {
  // SetUp has already made a wide window, so it is removed before the narrow one becomes key.
  platform::Application::shared()->removeAllWindows();
  makeWindow(60, 200);
  qmxUIProgressView::showWithMsg("正在登录交易服务器");
  run();
  const auto overlay = g_qmxUIProgressView;
  ASSERT_TRUE(overlay);
  for (const Rect& r : {overlay->pIndicator()->frame(), overlay->pLabel()->frame()}) {
    EXPECT_GE(r.width(), 0);
    EXPECT_GE(r.height(), 0);
  }
  // The widest content would be 60 - 80 = -20, which has to be taken as 0. That leaves the 40
  // points of padding as the width, while the height still counts spinner, label and gap.
  EXPECT_EQ(overlay->szSize(), (Size{40, 37 + 24 + 5 + 40}));
}

// The calls come from a worker thread but take effect on the main loop, in the order they were
// made. Only the second show passes a delegate, so the check on it tells whose settings the
// overlay ended up with: a later show without one must not leave the earlier delegate in place.
TEST_F(qmxUIProgressViewTest, ShowsAndHidesFromAWorkerInTheOrderQueued) {
  enum class Op { Show1, Show2, Hide };
  struct Case {
    const char* why;
    std::vector<Op> ops;
    bool shown;
    std::string msg;
    bool delegate2;
  };
  const Case cases[] = {
      {"two shows: one overlay with the second message and delegate", {Op::Show1, Op::Show2}, true, "第二条", true},
      {"show then hide", {Op::Show1, Op::Hide}, false, "", false},
      {"show, hide, show: a fresh overlay", {Op::Show2, Op::Hide, Op::Show1}, true, "第一条", false},
      {"hide with nothing shown", {Op::Hide}, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto delegate = std::make_shared<CountingDelegate>();
    std::thread worker([&] {
      for (Op op : c.ops) {
        switch (op) {
          case Op::Show1: qmxUIProgressView::showWithMsg("第一条"); break;
          case Op::Show2: qmxUIProgressView::showWithMsg("第二条", delegate); break;
          case Op::Hide: qmxUIProgressView::hidden(); break;
        }
      }
    });
    // Joining first means that all calls are queued before the check, and that the references the
    // worker captured are still valid while it runs.
    worker.join();
    EXPECT_EQ(g_qmxUIProgressView, nullptr);  // nothing happens before the main loop runs
    run();
    EXPECT_EQ(overlaysOnWindow(), c.shown ? 1u : 0u);
    // An assertion and not an expectation, because the checks below dereference the global
    // pointer.
    ASSERT_EQ(g_qmxUIProgressView != nullptr, c.shown);
    if (c.shown) {
      EXPECT_EQ(g_qmxUIProgressView->superview(), key_);
      EXPECT_EQ(g_qmxUIProgressView->nsShowMsg(), c.msg);
      EXPECT_DOUBLE_EQ(g_qmxUIProgressView->alpha(), 1);
      EXPECT_EQ(g_qmxUIProgressView->qmxdelegate().lock() == delegate, c.delegate2);
    }
    qmxUIProgressView::hidden();
    run();
  }
}

// The first touch cancels and sets alpha to 0, while the global pointer still holds the same
// overlay. Code that waits for the pointer to become null after a cancel would wait until someone
// hides the overlay.
TEST_F(qmxUIProgressViewTest, ATouchCancelsOnceAndTheOverlayStays) {
  auto delegate = std::make_shared<CountingDelegate>();
  qmxUIProgressView::showWithMsg("查询中", delegate);
  run();
  const auto overlay = g_qmxUIProgressView;
  ASSERT_TRUE(overlay);
  key_->tap({10, 10});  // anywhere on the window
  EXPECT_EQ(delegate->cancels, 1);
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0);
  EXPECT_EQ(g_qmxUIProgressView, overlay);
  key_->tap({160, 240});
  // Called directly, past the window's own choice of the touched view, so it is the overlay itself
  // that must ignore a touch once it is invisible.
  overlay->touchesEnded({});
  EXPECT_EQ(delegate->cancels, 1);

  // A later show makes the same overlay visible again with a new message.
  qmxUIProgressView::showWithMsg("再次查询");
  run();
  EXPECT_EQ(g_qmxUIProgressView, overlay);
  EXPECT_DOUBLE_EQ(overlay->alpha(), 1);
  EXPECT_EQ(overlaysOnWindow(), 1u);
  overlay->touchesEnded({});  // no delegate: still made invisible
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0);
}

TEST_F(qmxUIProgressViewTest, QueuedShowKeepsItsDelegateUntilItRuns) {
  auto delegate = std::make_shared<CountingDelegate>();
  std::weak_ptr<CountingDelegate> weak = delegate;
  // Moving the pointer gives up the test's own reference, so from here on only the queued call
  // keeps the delegate alive.
  qmxUIProgressView::showWithMsg("下单中", std::move(delegate));
  EXPECT_FALSE(weak.expired());
  run();
  ASSERT_TRUE(g_qmxUIProgressView);
  EXPECT_TRUE(weak.expired());  // the overlay does not keep it
  key_->tap({10, 10});           // and a gone delegate is skipped
  EXPECT_DOUBLE_EQ(g_qmxUIProgressView->alpha(), 0);
}

// A show that finds no key window is dropped and not kept for later: when a window becomes key
// again, it takes a new call to get an overlay.
TEST_F(qmxUIProgressViewTest, WithoutAKeyWindowNothingIsShown) {
  platform::Window::setKeyWindow(nullptr);
  qmxUIProgressView::showWithMsg("请稍候");
  run();
  EXPECT_EQ(g_qmxUIProgressView, nullptr);
  EXPECT_EQ(overlaysOnWindow(), 0u);
  // A window that becomes key later gets the next show.
  key_->makeKeyAndVisible();
  qmxUIProgressView::showWithMsg("请稍候");
  run();
  EXPECT_EQ(overlaysOnWindow(), 1u);
}

// Before system version 8.0 a landscape overlay turns itself by a quarter turn; from 8.0 on the
// angle is 0, as the window's coordinates already follow the orientation. The size is swapped in
// both cases. Upside-down portrait still turns by pi on 9.0 and keeps its size.
TEST_F(qmxUIProgressViewTest, RotationFollowsTheStatusBarOnce) {
  using O = platform::InterfaceOrientation;
  struct Case {
    O orientation;
    const char* version;
    double angle;
    bool swapped;
  };
  const Case cases[] = {
      {O::Portrait, "9.0", 0, false},
      {O::PortraitUpsideDown, "9.0", std::numbers::pi, false},
      {O::LandscapeLeft, "7.1", -std::numbers::pi / 2, true},
      {O::LandscapeRight, "7.1", std::numbers::pi / 2, true},
      {O::LandscapeLeft, "8.0", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    platform::Environment env;
    env.statusBarOrientation = c.orientation;
    env.systemVersion = c.version;
    // Replaces the fixture's environment until the end of this round. It has to be in force before
    // the overlay is created, which is when orientation and version are read.
    platform::Environment::Scope scope(env);
    auto overlay = View::create<qmxUIProgressView>(Rect(0, 0, 320, 480));
    EXPECT_EQ(overlay->rotationTransform(), platform::AffineTransform::rotation(c.angle));
    // Comparing the view's actual transform with the computed one shows that the angle was applied
    // a single time and not added to itself.
    EXPECT_EQ(overlay->transform(), platform::AffineTransform::rotation(c.angle));
    // The bounds are compared because a view's frame is affected by its transform, while its
    // bounds are not.
    EXPECT_EQ(overlay->bounds().size, c.swapped ? (Size{480, 320}) : (Size{320, 480}));
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0);
  }
}

}  // namespace
