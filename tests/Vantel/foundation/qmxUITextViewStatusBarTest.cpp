/*
 * Checks a small text view that wraps its text inside a side padding, draws it line by line and
 * reports taps to a delegate. A fixed text measurer replaces real font metrics, so widths and
 * heights can be worked out by hand. Layout is read from the content size and the recorded
 * drawing, and touches are sent through a real window to follow them from the text to the view
 * around it.
 */
#include "Vantel/foundation/qmxUITextViewStatusBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace {

using platform::Rect;
using platform::View;

class TapRecorder : public platform::Object, public qmxStatusBarDelegate {
 public:
  void qmxStatusBarClicked(const std::shared_ptr<platform::Object>& sender) override {
    ++taps;
    senderWasGiven = sender != nullptr;
  }
  int taps = 0;
  // Starts as true, so a false afterwards proves that a call came in with a null sender.
  bool senderWasGiven = true;
};

// The band the text lies in: it hears of the touches the text passes on.
class Band : public View {
 public:
  QMX_VIEW(Band, View)
  int ended = 0;
  void touchesEnded(const platform::Touches&) override { ++ended; }

 protected:
  Band() = default;
};

class qmxUITextViewStatusBarTest : public ::testing::Test {
 protected:
  // Characters 7 points wide and lines 16.8 high at size 14.
  platform::TextMeasurer::Scope measurer_{std::make_shared<platform::FixedTextMeasurer>()};
};

TEST_F(qmxUITextViewStatusBarTest, ContentIsTheWrappedTextLineByLineInsideThePadding) {
  struct Case {
    const char* why;
    std::string text;
    double width;
    std::vector<std::string> lines;
  };
  // With 5 points of padding on each side, a width of 101 leaves 91, which is exactly 13
  // characters of 7 points; a 14th needs 98 and wraps.
  const Case cases[] = {
      {"no text, no content", "", 100, {}},
      {"fits within the padding", "abcdefghijklm", 101, {"abcdefghijklm"}},
      {"one character more wraps", "abcdefghijklmn", 101, {"abcdefghijklm", "n"}},
      {"line breaks start lines", "a\nb\nc", 320, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto view = View::create<qmxUITextViewStatusBar>(Rect(0, 0, c.width, 17));
    view->setFont(platform::Font::named("HelveticaNeue", 14));
    view->setText(c.text);
    EXPECT_DOUBLE_EQ(view->contentSize().height, 16.8 * static_cast<double>(c.lines.size()));
    EXPECT_EQ(view->contentSize().width, c.width);
    platform::RecordingContext recording;
    platform::drawViewTree(*view, recording);
    EXPECT_EQ(recording.texts(), c.lines);
    const auto ops = recording.operationsOf(platform::RecordingContext::Kind::Text);
    for (size_t i = 0; i < ops.size(); ++i) {
      // The padding applies at the sides only: the first line starts at y 0 and the second at
      // 16.8.
      EXPECT_EQ(ops[i].rect.origin.x, 5);
      EXPECT_DOUBLE_EQ(ops[i].rect.origin.y, 16.8 * static_cast<double>(i));
    }
  }
  // A narrower frame wraps the text again.
  auto view = View::create<qmxUITextViewStatusBar>(Rect(0, 0, 320, 17));
  view->setFont(platform::Font::named("HelveticaNeue", 14));
  view->setText("abcdefghijklmn");
  EXPECT_DOUBLE_EQ(view->contentSize().height, 16.8);
  // The 14 characters need 98 points, which fit in 320 - 10 = 310 but not in 101 - 10 = 91.
  view->setFrame(Rect(0, 0, 101, 17));
  EXPECT_DOUBLE_EQ(view->contentSize().height, 2 * 16.8);
}

TEST_F(qmxUITextViewStatusBarTest, ATapIsReportedWithoutSenderAndPassedOn) {
  auto window = View::create<platform::Window>(Rect(0, 0, 320, 568));
  auto band = View::create<Band>(Rect(0, 0, 320, 20));
  window->addSubview(band);
  auto text = View::create<qmxUITextViewStatusBar>(Rect(0, 2, 320, 17));
  band->addSubview(text);
  auto recorder = std::make_shared<TapRecorder>();
  text->setQmxDelegate(recorder);
  // The point lies in the text, which covers y 2 to 19, and so also in the band behind it.
  window->tap({50, 10});
  EXPECT_EQ(recorder->taps, 1);
  EXPECT_FALSE(recorder->senderWasGiven);
  EXPECT_EQ(band->ended, 1);
  // A delegate that is gone is not called; the touch still goes on.
  recorder.reset();
  window->tap({50, 10});
  EXPECT_EQ(band->ended, 2);
}

}  // namespace
