// The three switch widgets side by side: what each action does to the state, the labels,
// the owner's reports and the ValueChanged events, in one table.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/widgets/DralCustomSwitch.h"
#include "Vantel/widgets/QMXToggleSwitch.h"
#include "Vantel/widgets/QMXToggleSwitchDelegate.h"
#include "Vantel/widgets/qmxUISegment.h"
#include "platform/core/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::TouchPhase;

// Knows just the colours the switches' labels are expected to use. Anything else becomes "other",
// which makes a text comparison fail visibly.
std::string colourName(const Color& c) {
  if (c == Color::whiteColor()) return "white";
  if (c == Color::gray()) return "gray";
  if (c == Color::lightText()) return "light";
  return "other";
}

// "<text>:<points>:<colour>" of each label, left first.
std::string labels(const DralCustomSwitch& control) {
  std::vector<std::string> parts;
  for (const auto& label : {control.lblOn(), control.lblOff()}) {
    // A missing label is left out and not printed as an empty entry, so its absence also shows in
    // the compared text.
    if (!label) continue;
    // %g prints 13.0 as "13", so the expected strings can use plain whole sizes.
    parts.push_back(label->text() + ":" + platform::format("%g", label->font().pointSize()) + ":" +
                    colourName(label->textColor()));
  }
  return platform::join(parts, " ");
}

// An Object that also takes the report. The switch's owner is handed over as an Object, and a
// later test passes one without this interface to show the difference.
class Reports : public platform::Object, public QMXToggleSwitchDelegate {
 public:
  // Writes into the test's own log, the same one the ValueChanged actions use, so the order
  // between a report and an event can be checked.
  explicit Reports(std::vector<std::string>& log) : log_(log) {}
  void qmxToggleSwitchChanged(QMXToggleSwitch&, bool on) override { log_.push_back(on ? "report:1" : "report:0"); }

 private:
  std::vector<std::string>& log_;
};

class SwitchReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Animation::clearRecords();
    // The pictures must be in the bundle before the widgets below are created, because the widgets
    // load them while they are being made.
    writeImage("DralSwitch-A@2x.png", 120, 30);
    writeImage("DralSwitch-B@2x.png", 60, 30);
    writeImage("qmxTitleSepLine@2x.png", 1, 24);
    window = platform::View::create<platform::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    // Created without a size, yet the taps at (35, 315) reach it: the toggle brings its own size
    // and uses only the origin given here.
    toggle = platform::View::create<QMXToggleSwitch>(Rect(20, 300, 0, 0));
    slide = platform::View::create<DralCustomSwitch>(Rect(20, 100, 120, 30));
    segment = platform::View::create<qmxUISegment>(Rect(20, 200, 200, 40));
    toggle->setQmxDelegate(reports);
    // The three widgets are cast to their common base so that one loop can add them to the window
    // and give them the same action.
    for (const std::shared_ptr<platform::Control>& c : {std::static_pointer_cast<platform::Control>(toggle),
                                                        std::static_pointer_cast<platform::Control>(slide),
                                                        std::static_pointer_cast<platform::Control>(segment)}) {
      window->addSubview(c);
      // A bare pointer for the lambda. A shared pointer kept inside the control's own action would
      // make the control own itself and never be freed.
      platform::Control* control = c.get();
      c->addAction(
          [this, control](platform::Control&) {
            // Reads the state from the widget while the event is being delivered, so the log also
            // shows that the state has changed before the event goes out.
            const bool on = control == toggle.get()   ? toggle->isOn()
                            : control == slide.get() ? slide->on()
                                                     : segment->on();
            log.push_back(on ? "changed:1" : "changed:0");
          },
          platform::ControlEvent::ValueChanged);
    }
  }
  void TearDown() override {
    // A window that was made key is known to the shared application, so it has to be taken out or
    // it would still be there for the next test.
    platform::Application::shared()->removeAllWindows();
    platform::Animation::clearRecords();
  }

  // The size is in points and the scale of 2 matches the @2x in the file names. A 120 x 30 picture
  // is therefore read back as 120 x 30 points.
  void writeImage(const std::string& name, double width, double height) {
    const auto png = platform::Image::withColor(Color(0.2, 0.4, 0.8), {width, height}, 2)->pngData();
    app.writeBundleFile("image/" + name, std::string(png.begin(), png.end()));
  }
  void touch(TouchPhase phase, double x, double y) { window->sendTouch(phase, Point{x, y}); }
  void tap(double x, double y) { window->tap(Point{x, y}); }

  // Members are destroyed in reverse order, so the widgets go first, while the bundle and the
  // clock they use still exist.
  testsupport::TempAppBundle app;
  testsupport::ManualClock clock;
  // Must stay above `reports`, which is built with a reference to it. In this order the log is
  // made before its user and outlives it.
  std::vector<std::string> log;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>(log);
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<QMXToggleSwitch> toggle;
  std::shared_ptr<DralCustomSwitch> slide;
  std::shared_ptr<qmxUISegment> segment;
};

TEST_F(SwitchReportTest, EachActionGivesItsStateLabelsReportsAndValueChanged) {
  enum class Kind { Toggle, Slide, Segment };
  // Not every action suits every widget. The switches below end in FAIL for a pairing they do not
  // handle, so a wrong row cannot pass unnoticed.
  enum class Act { Set, SetAnimated, SetSilent, TapOther, TapChosen, DragBack, TouchAcross, TapGap };
  struct Case {
    const char* why;
    Kind kind;
    bool start;
    Act act;
    bool value;  // for the code actions
    bool wantOn;
    // The text that labels() gives, left label first. It is left empty for the toggle, which has
    // no labels, and is not compared there.
    const char* wantLabels;
    std::vector<std::string> wantLog;
  };
  // State false means the left half is chosen, and the left label carries the text ON. So the
  // highlighted word is ON while on() is false. The slide switch marks the choice by colour at one
  // size, the segment by size, 22 against 18, in one colour.
  const char* kSlideLeft = "ON:13:white OFF:13:gray";
  const char* kSlideRight = "ON:13:gray OFF:13:white";
  const char* kSegLeft = "ON:22:white OFF:18:white";
  const char* kSegRight = "ON:18:white OFF:22:white";
  // The rows fix where the widgets differ. For the toggle, code reaches only the owner, even with
  // the flag false or the state unchanged, and a tap adds ValueChanged after the report. The slide
  // switch raises ValueChanged for code as well unless the flag is false. The segment ignores the
  // flag, and a tap raises the event only if it changes the word.
  const Case cases[] = {
      {"toggle: code turns it on", Kind::Toggle, false, Act::Set, true, true, "", {"report:1"}},
      {"toggle: code gives the same state", Kind::Toggle, true, Act::Set, true, true, "", {"report:1"}},
      {"toggle: code turns it on animated", Kind::Toggle, false, Act::SetAnimated, true, true, "", {"report:1"}},
      {"toggle: code turns it off silently", Kind::Toggle, true, Act::SetSilent, false, false, "", {"report:0"}},
      {"toggle: a tap turns it on", Kind::Toggle, false, Act::TapOther, false, true, "", {"report:1", "changed:1"}},
      {"toggle: a tap turns it off", Kind::Toggle, true, Act::TapOther, false, false, "", {"report:0", "changed:0"}},
      {"toggle: a drag back reports the same state", Kind::Toggle, false, Act::DragBack, false, false, "",
       {"report:0"}},

      {"slide: code turns it on", Kind::Slide, false, Act::Set, true, true, kSlideRight, {"changed:1"}},
      {"slide: code gives the same state", Kind::Slide, true, Act::Set, true, true, kSlideRight, {"changed:1"}},
      {"slide: animated", Kind::Slide, false, Act::SetAnimated, true, true, kSlideRight, {"changed:1"}},
      {"slide: without animation it is silent", Kind::Slide, false, Act::SetSilent, true, true, kSlideRight, {}},
      {"slide: a touch on the other half", Kind::Slide, false, Act::TapOther, false, true, kSlideRight,
       {"changed:1"}},
      {"slide: a touch on the chosen half toggles too", Kind::Slide, true, Act::TapChosen, false, false, kSlideLeft,
       {"changed:0"}},

      {"segment: code chooses the right word", Kind::Segment, false, Act::Set, true, true, kSegRight, {"changed:1"}},
      {"segment: code gives the same word", Kind::Segment, false, Act::Set, false, false, kSegLeft, {"changed:0"}},
      {"segment: the flag changes nothing", Kind::Segment, false, Act::SetSilent, true, true, kSegRight,
       {"changed:1"}},
      {"segment: a tap on the other word", Kind::Segment, false, Act::TapOther, false, true, kSegRight,
       {"changed:1"}},
      {"segment: back to the left word", Kind::Segment, true, Act::TapOther, false, false, kSegLeft, {"changed:0"}},
      {"segment: a tap on the chosen left word", Kind::Segment, false, Act::TapChosen, false, false, kSegLeft, {}},
      {"segment: a tap on the chosen right word", Kind::Segment, true, Act::TapChosen, false, true, kSegRight, {}},
      {"segment: a touch ends on the other word", Kind::Segment, false, Act::TouchAcross, false, true, kSegRight,
       {"changed:1"}},
      {"segment: a tap between the words", Kind::Segment, false, Act::TapGap, false, false, kSegLeft, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The widgets live through the whole table, so each row first sets its own starting state
    // instead of relying on what the row before left behind.
    switch (c.kind) {
      case Kind::Toggle: toggle->setOn(c.start); break;
      case Kind::Slide: slide->setOn(c.start, false); break;
      case Kind::Segment: segment->setOn(c.start); break;
    }
    // Setting the start state may itself have been logged, so the log is emptied before the action
    // under test.
    log.clear();
    switch (c.kind) {
      case Kind::Toggle:
        switch (c.act) {
          case Act::Set: toggle->setOn(c.value); break;
          case Act::SetAnimated: toggle->setOn(c.value, true); break;
          case Act::SetSilent: toggle->setOn(c.value, false); break;
          // One point serves both directions, because a tap on the toggle flips it wherever the
          // knob stands.
          case Act::TapOther: tap(35, 315); break;
          // The finger goes from 30 to 50 and back to 32, so it ends 2 points from where it began
          // and the state stays the same. The owner still gets a report, but no ValueChanged
          // follows.
          case Act::DragBack:
            touch(TouchPhase::Began, 30, 315);
            touch(TouchPhase::Moved, 50, 315);
            touch(TouchPhase::Moved, 32, 315);
            touch(TouchPhase::Ended, 32, 315);
            break;
          // FAIL leaves the whole test at once, so the remaining rows do not run after a row with
          // an unsupported action.
          default: FAIL();
        }
        EXPECT_EQ(toggle->isOn(), c.wantOn);
        // The knob must agree with the state, also after the drag that came back.
        EXPECT_EQ(toggle->knobFrame(), platform::Switch::knobRectFor(c.wantOn));
        break;
      case Kind::Slide: {
        // The switch covers 20 to 140 in the window, so its halves meet at 80 and their middles
        // are 50 and 110. Both points are worked out before the action, while on() still gives the
        // starting state.
        const double chosenX = slide->on() ? 110 : 50;
        const double otherX = slide->on() ? 50 : 110;
        switch (c.act) {
          case Act::Set: slide->setOn(c.value); break;
          case Act::SetAnimated: slide->setOn(c.value, true); break;
          case Act::SetSilent: slide->setOn(c.value, false); break;
          case Act::TapOther: tap(otherX, 115); break;
          case Act::TapChosen: tap(chosenX, 115); break;
          default: FAIL();
        }
        EXPECT_EQ(slide->on(), c.wantOn);
        EXPECT_EQ(labels(*slide), c.wantLabels);
        // The slider is half of the 120 points wide and lies over the chosen half: from 0 when off
        // and from 60 when on.
        EXPECT_EQ(slide->imgSlider()->frame(), c.wantOn ? Rect(60, 0, 60, 30) : Rect(0, 0, 60, 30));
        break;
      }
      case Kind::Segment: {
        // Left word 20..114, right word 139..221 in the window.
        const double chosenX = segment->on() ? 180 : 67;
        // 67 is the middle of the left word, 20 + 94 / 2, and 180 that of the right one, 139 + 82
        // / 2.
        const double otherX = segment->on() ? 67 : 180;
        switch (c.act) {
          case Act::Set: segment->setOn(c.value); break;
          case Act::SetSilent: segment->setOn(c.value, false); break;
          case Act::TapOther: tap(otherX, 220); break;
          case Act::TapChosen: tap(chosenX, 220); break;
          // Begins on the chosen word and is lifted on the other. The change expected in the table
          // shows that the place where the touch ends decides.
          case Act::TouchAcross:
            touch(TouchPhase::Began, chosenX, 220);
            touch(TouchPhase::Moved, otherX, 220);
            touch(TouchPhase::Ended, otherX, 220);
            break;
          // 128 lies between the end of the left word at 114 and the start of the right one at
          // 139, so neither word is hit.
          case Act::TapGap: tap(128, 220); break;
          default: FAIL();
        }
        EXPECT_EQ(segment->on(), c.wantOn);
        EXPECT_EQ(labels(*segment), c.wantLabels);
        break;
      }
    }
    // Compares the whole log in order, so an extra entry fails as well as a missing one, and the
    // toggle's report must stand before its event.
    EXPECT_EQ(log, c.wantLog);
  }
}

TEST_F(SwitchReportTest, TheToggleSwitchReportsOnlyToAnOwnerThatTakesTheReport) {
  // Made with a state and no owner: nothing to report.
  auto quiet = platform::View::create<QMXToggleSwitch>();
  quiet->setOn(true);
  auto stranger = std::make_shared<platform::Object>();
  // A plain Object without the report interface. The switch must accept it as owner and simply not
  // call it.
  quiet->setQmxDelegate(stranger);
  quiet->setOn(false);
  window->addSubview(quiet);
  // The switch was made without a frame and sits in the window's corner, where (10, 10) hits it.
  // It was off, so the tap turns it on even though nobody takes the report.
  window->tap(Point{10, 10});
  EXPECT_TRUE(quiet->isOn());
  EXPECT_EQ(log, (std::vector<std::string>{})) << "an owner that does not take the report hears nothing";

  quiet->setQmxDelegate(reports);
  quiet->setOn(false);
  // Drops the only owning pointer. The toggle was given the same owner in SetUp, so turning it on
  // now must neither add an entry nor touch the freed object.
  reports.reset();  // the owner is not kept alive by the switch
  toggle->setOn(true);
  // The single entry comes from `quiet`, which was turned off while the owner was still alive.
  EXPECT_EQ(log, (std::vector<std::string>{"report:0"}));
}

TEST_F(SwitchReportTest, TheSlideSwitchStartsLeftAndSlidesOnTheClock) {
  auto fresh = platform::View::create<DralCustomSwitch>(Rect(0, 0, 120, 30));
  EXPECT_EQ(fresh->onText(), "ON");
  EXPECT_EQ(fresh->offText(), "OFF");
  EXPECT_EQ(labels(*fresh), "ON:13:white OFF:13:gray");
  // Subviews are drawn in list order, so this order keeps the slider above the background and both
  // words above the slider.
  ASSERT_EQ(fresh->subviews().size(), 4u);
  EXPECT_EQ(fresh->subviews()[0], fresh->imgViewBG());
  EXPECT_EQ(fresh->subviews()[1], fresh->imgSlider());
  EXPECT_EQ(fresh->subviews()[2], fresh->lblOn());
  EXPECT_EQ(fresh->subviews()[3], fresh->lblOff());
  ASSERT_NE(fresh->imgViewBG()->image(), nullptr);
  EXPECT_EQ(fresh->imgViewBG()->image()->size(), (platform::Size{120, 30}));
  ASSERT_NE(fresh->imgSlider()->image(), nullptr);
  EXPECT_EQ(fresh->imgViewBG()->frame(), Rect(0, 0, 120, 30));
  EXPECT_EQ(fresh->imgSlider()->frame(), Rect(0, 0, 60, 30));
  EXPECT_TRUE(fresh->lblOn()->font().isBold());

  // Two touch-downs come back to the start and report twice, each at once.
  tap(50, 115);
  // The same point is tapped twice. First it lies on the chosen half and turns the switch on, then
  // on the other half and turns it off again.
  tap(50, 115);
  EXPECT_FALSE(slide->on());
  // The clock has not moved yet, so both events must have been sent at the touch and not at the
  // end of the slide.
  EXPECT_EQ(log, (std::vector<std::string>{"changed:1", "changed:0"}));
  std::vector<platform::AnimationRecord> slides;
  // Takes just the records that moved the slider's frame, so that any other animated change cannot
  // spoil the count.
  for (const auto& r : platform::Animation::records())
    if (r.changed(*slide->imgSlider(), "frame")) slides.push_back(r);
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[0].duration, DralCustomSwitch::kSlideDuration);
  // The manual clock stands still until the test moves it, so the second slide is certain to be
  // unfinished here.
  EXPECT_FALSE(slides[1].completed);
  clock.advance(DralCustomSwitch::kSlideDuration);
  EXPECT_TRUE(platform::Animation::recordsFor(*slide->imgSlider()).back().completed);
}

TEST_F(SwitchReportTest, TheSlideSwitchKeepsColoursAndSizesUntilItIsToldAgain) {
  slide->setTextColor(Color::blue());
  EXPECT_EQ(slide->lblOn()->textColor(), Color::blue());
  // None does not restore a default at once: the labels keep their blue until the state changes.
  slide->setTextColor(std::nullopt);
  EXPECT_EQ(slide->lblOn()->textColor(), Color::blue()) << "none keeps what the labels show";
  slide->setOn(true);
  // The state is now on, so the right label is the chosen one and gets white, while the left one
  // turns gray. The blue set earlier is gone from both.
  EXPECT_EQ(slide->lblOff()->textColor(), Color::whiteColor()) << "the next change falls back to white";
  EXPECT_EQ(slide->lblOn()->textColor(), Color::gray());
  slide->setOnText("买入");
  EXPECT_EQ(slide->lblOn()->text(), "买入");
  // The setter changes what the label shows, but onText() still gives the initial text. Read the
  // label to learn what is on the screen.
  EXPECT_EQ(slide->onText(), "ON");

  // Made empty, grown later: only the slider follows, at the next state change.
  auto empty = platform::View::create<DralCustomSwitch>();
  // A new frame alone does not lay the parts out again, which is why the label and the background
  // keep their empty frames.
  empty->setFrame(Rect(0, 0, 100, 20));
  EXPECT_EQ(empty->lblOn()->frame(), Rect(0, 0, 0, 0));
  EXPECT_EQ(empty->imgViewBG()->frame(), Rect(0, 0, 0, 0));
  // Placing the slider uses the current bounds, half of 100 x 20, so it is right even though the
  // other parts have not followed yet.
  empty->setOn(true, false);
  EXPECT_EQ(empty->imgSlider()->frame(), Rect(50, 0, 50, 20));
  // InitFrame is the call that brings every part to the present size. Owners who resize the switch
  // have to make it themselves.
  empty->InitFrame(empty->bounds());
  EXPECT_EQ(empty->lblOff()->frame(), Rect(50, 0, 50, 20));
}

TEST_F(SwitchReportTest, TheSegmentLaysItsWordsOutFromTheLeftEdgeAtAnyWidth) {
  struct Case {
    const char* why;
    double width;
    bool chosenRight;  // the state while InitFrame runs again
    Rect left;
    Rect line;
    Rect right;
  };
  // The places are counted from half the width. For 200 that is 100: the left word ends at 100 - 6
  // = 94, the line stands at 105 and the right word starts at 119 and is 100 - 18 = 82 wide. For
  // 30 the half is 15, which gives 9, 20 and 34, and the right width of 15 - 18 is held at 0. For
  // 10 the left width of 5 - 6 is held at 0 too. The line's y is (40 - 24) / 2 = 8.
  const Case cases[] = {
      {"wide", 200, false, Rect(0, 0, 94, 40), Rect(105, 8, 1, 24), Rect(119, 0, 82, 40)},
      {"laid out again with the right word chosen", 200, true, Rect(0, 0, 94, 40), Rect(105, 8, 1, 24),
       Rect(119, 0, 82, 40)},
      {"narrower than the right word's inset", 30, false, Rect(0, 0, 9, 40), Rect(20, 8, 1, 24),
       Rect(34, 0, 0, 40)},
      {"narrower than the left word's inset", 10, true, Rect(0, 0, 0, 40), Rect(10, 8, 1, 24), Rect(24, 0, 0, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The chosen word has the larger font, so the state is set before laying out to show that the
    // frames do not depend on it.
    segment->setOn(c.chosenRight, false);
    segment->setFrame(Rect(20, 200, c.width, 40));
    // Works from the bounds, so the new frame has to be set first.
    segment->InitFrame(segment->bounds());
    EXPECT_EQ(segment->lblOn()->frame(), c.left);
    ASSERT_NE(segment->seperatorView(), nullptr);
    EXPECT_EQ(segment->seperatorView()->frame(), c.line);
    EXPECT_EQ(segment->lblOff()->frame(), c.right);
    EXPECT_EQ(segment->lblOn()->textAlignment(), platform::TextAlignment::Right);
    EXPECT_EQ(segment->lblOff()->textAlignment(), platform::TextAlignment::Left);
  }
  size_t lines = 0;
  // Each comparison adds 0 or 1, so the sum counts the subviews with the separator's tag after
  // four further layouts of the same widget.
  for (const auto& v : segment->subviews()) lines += v->tag() == qmxUISegment::kSeperatorTag;
  EXPECT_EQ(lines, 1u) << "laying out again moves the one separator";
  // The segment shares these members with the slide switch but shows only words and a line, so
  // both pictures stay null.
  EXPECT_EQ(segment->imgViewBG(), nullptr);
  EXPECT_EQ(segment->imgSlider(), nullptr);
}

TEST_F(SwitchReportTest, TheSegmentSeparatorFollowsItsImageAndTheLeftWordsLine) {
  auto plain = [] { return platform::View::create<qmxUISegment>(Rect(0, 0, 200, 40)); };
  {
    // SetUp has already written this picture, so it is removed before the next segment is made.
    // That segment then starts without a separator, and so do those in the table below.
    std::filesystem::remove(app.bundlePath() + "/image/qmxTitleSepLine@2x.png");
    auto segment = plain();
    EXPECT_EQ(segment->seperatorView(), nullptr);
    // The two words alone. A missing picture leaves no empty view behind.
    EXPECT_EQ(segment->subviews().size(), 2u);
    // The same frame as with a separator: the right word keeps its place whether or not there is a
    // line.
    EXPECT_EQ(segment->lblOff()->frame(), Rect(119, 0, 82, 40));
    segment->setMiddleSeperator(nullptr);
    EXPECT_EQ(segment->seperatorView(), nullptr) << "nothing to show";
  }
  struct Case {
    const char* why;
    platform::Size image;
    // The separator is centred in the height of 40. A 30-point picture starts at (40 - 30) / 2 =
    // 5. A 20-point one is raised to the line height of 26.4 and starts at (40 - 26.4) / 2 = 6.8.
    Rect want;
  };
  // The left word's font (22 points) has a line 22 * 1.2 = 26.4 high here.
  const Case cases[] = {
      {"taller than the line", {2, 30}, Rect(106, 5, 2, 30)},
      {"shorter than the line: as high as the line", {2, 20}, Rect(106, 6.8, 2, 26.4)},
  };
  // Fixes the text metrics, on which the 26.4 rests. The scope has to be open before the segments
  // in the loop are made and given their picture.
  platform::TextMeasurer::Scope metrics(std::make_shared<platform::FixedTextMeasurer>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new segment for each row, so a separator from the row before cannot be taken for the one
    // under test.
    auto segment = plain();
    const auto image = platform::Image::withColor(Color::red(), c.image);
    segment->setMiddleSeperator(image);
    auto view = segment->seperatorView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->image(), image);
    // Compared number by number with a small tolerance, because 26.4 and 6.8 have no exact binary
    // form and come out of a calculation.
    EXPECT_DOUBLE_EQ(view->frame().minX(), c.want.minX());
    EXPECT_DOUBLE_EQ(view->frame().minY(), c.want.minY());
    EXPECT_DOUBLE_EQ(view->frame().width(), c.want.width());
    EXPECT_DOUBLE_EQ(view->frame().height(), c.want.height());
  }
}

}  // namespace
