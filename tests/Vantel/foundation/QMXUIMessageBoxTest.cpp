/*
 * Opens message boxes, presses their buttons and checks the layout, the answers and the
 * bookkeeping behind a stack of boxes. A box is built, given its text and then shown, which lays
 * it out, raises QMXMessageBoxCount and adds it to g_ayMessageBox; closing it undoes both. An
 * answer goes to the completion block and to the delegate, while a close without an answer reaches
 * neither. The count, the list, the key window, the environment and the method registry are shared
 * state, so what one case leaves there affects the next. On a tablet the platform alert takes over
 * and answers by a path of its own.
 */
#include "Vantel/foundation/QMXUIMessageBox.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/MethodRegistry.h"
#include "tests/Vantel/foundation/MessageBoxFixture.h"

namespace {

using platform::Rect;

class QMXUIMessageBoxTest : public MessageBoxFixture {
 protected:
  // A button the layout left alone has no frame: nobody sees or reaches it.
  static bool onScreen(const std::shared_ptr<platform::Button>& button) {
    // A null button counts as off screen, so the check works whether a type creates no button or
    // just gives it no frame.
    return button && !button->isHidden() && !button->frame().isEmpty();
  }

  // The delegate is held weakly, so the caller has to keep it alive until the button is pressed.
  std::shared_ptr<QMXUIMessageBox> show(int32_t type, const std::string& message = "abc",
                                        std::weak_ptr<QMXUIMessageBoxDelegate> delegate = {},
                                        QMXUIMessageBox::Completion block = {}) {
    auto box = QMXUIMessageBox::initWithFrame(Rect(0, 0, 320, 568), type, std::move(delegate), std::move(block));
    box->setM_nsContent(message);
    box->setButtonText("确定", "取消");
    box->showForView(nullptr, false);
    return box;
  }
};

// Each row runs once for OK and once for Cancel, with a new box each time, because a press closes
// the box.
TEST_F(QMXUIMessageBoxTest, EveryTypeLaysOutItsButtonsAndAnswersTheirIndex) {
  struct Case {
    const char* why;
    int32_t type;
    bool cancelLeft;
    bool okShown;
    bool cancelShown;
    int64_t okIndex;      // -1: not pressable
    int64_t cancelIndex;  // -1: not pressable
  };
  const Case cases[] = {
      {"type 0 has no button", 0, false, false, false, -1, -1},
      {"type 1 has OK", 1, false, true, false, 0, -1},
      {"type 2 has Cancel, answering 0", 2, false, false, true, -1, 0},
      {"type 3 has both", 3, false, true, true, 0, 1},
      {"type 3, Cancel on the left", 3, true, true, true, 0, 1},
      {"a type past 3 is type 1", 7, false, true, false, 0, -1},
      {"a negative type is type 1", -2, false, true, false, 0, -1},
  };
  for (const Case& c : cases) {
    for (bool pressOK : {true, false}) {
      SCOPED_TRACE(std::string(c.why) + (pressOK ? " / OK" : " / Cancel"));
      const int64_t want = pressOK ? c.okIndex : c.cancelIndex;
      // A button that the type lacks cannot be pressed, so that pass is skipped. Type 0 has -1 for
      // both but goes on, as a tap closes it.
      if (c.type != 0 && want < 0) continue;
      if (c.cancelLeft)
        platform::MethodRegistry::shared().addMethod(QMXUIMessageBox::staticClassName(), "qmxMsgBoxSetProperties:",
                                                     [](platform::Object&, const std::any&, const std::any&) {
                                                       platform::Dictionary style;
                                                       style.set("qmxMsgBoxLeftCancel", platform::Value("1"));
                                                       return std::any(platform::Value(style));
                                                     });
      auto delegate = std::make_shared<RecordingDelegate>();
      std::vector<int64_t> called;
      auto box = show(c.type, "abc", delegate, [&](int64_t i) { called.push_back(i); });
      // The hook applies to the whole class, so it goes as soon as this box is laid out; otherwise
      // the rows that follow would swap their buttons too.
      platform::MethodRegistry::shared().removeMethod(QMXUIMessageBox::staticClassName(), "qmxMsgBoxSetProperties:");
      // Types 0 to 3 are kept and others become 1, so both 7 and -2 end up as 1.
      EXPECT_EQ(box->m_nType(), c.type >= 0 && c.type <= 3 ? c.type : 1);
      EXPECT_EQ(QMXMessageBoxCount, 1);
      EXPECT_EQ(onScreen(box->buttonOK()), c.okShown);
      EXPECT_EQ(onScreen(box->buttonCancel()), c.cancelShown);
      if (c.okShown) {
        EXPECT_EQ(box->buttonOK()->currentTitle(), "确定");
      }
      if (c.cancelShown) {
        EXPECT_EQ(box->buttonCancel()->currentTitle(), "取消");
      }
      if (c.okShown && c.cancelShown) {
        // Only the places are swapped, not the answers: with Cancel on the left, OK still answers
        // 0 and Cancel 1.
        const bool okLeft = box->buttonOK()->frame().minX() < box->buttonCancel()->frame().minX();
        EXPECT_EQ(okLeft, !c.cancelLeft);
      }
      if (c.type == 0) {
        window_->tap({5, 5});  // anywhere: closes, tells nobody
        EXPECT_TRUE(called.empty());
        EXPECT_TRUE(delegate->boxAnswers.empty());
      } else {
        press(pressOK ? box->buttonOK() : box->buttonCancel());
        // Comparing the whole vector also catches a press that is reported twice.
        EXPECT_EQ(called, std::vector<int64_t>{want});
        EXPECT_EQ(delegate->boxAnswers, std::vector<int64_t>{want});
      }
      EXPECT_TRUE(box->bDismiss());
      // Count, list, superview and dimming view are checked together, because a box that leaves
      // any of them behind would disturb the next one opened.
      EXPECT_EQ(QMXMessageBoxCount, 0);
      EXPECT_TRUE(g_ayMessageBox.empty());
      EXPECT_EQ(box->superview(), nullptr);
      EXPECT_EQ(window_->viewWithTag(QMXUIMessageBox::kDimmingViewTag), nullptr);
      // Type 0 closes in one way only, so a second pass would repeat the first.
      if (c.type == 0) break;
    }
  }
}

TEST_F(QMXUIMessageBoxTest, MessageHeightFollowsItsLineCount) {
  // 286 wide at 7.5 per character: 38 characters a line, 18 high.
  struct Case {
    const char* why;
    size_t chars;
    double textHeight;
    double rowHeight;
    platform::TextAlignment alignment;
  };
  // Heights are written as rows times line height: 38 characters take 3 rows of 21, 100 characters
  // 5 rows of 21, and 191 characters 7 rows of 20.
  const Case cases[] = {
      {"one line is centred in 30", 3, 30, 30, platform::TextAlignment::Center},
      {"a full line counts one more", 38, 3 * 21, 30, platform::TextAlignment::Left},
      {"three lines get a spare line", 100, 5 * 21, 30, platform::TextAlignment::Left},
      {"five lines or more use 20-point lines", 5 * 38 + 1, 7 * 20, 25, platform::TextAlignment::Left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    clearAll();
    makeKeyWindow();
    // A run of one letter has no word breaks, so the line count depends on the number of
    // characters alone.
    auto box = show(1, std::string(c.chars, 'a'));
    ASSERT_TRUE(box->m_pTextView());
    const Rect text = box->m_pTextView()->frame();
    EXPECT_EQ(text.height(), c.textHeight);
    EXPECT_EQ(text.width(), 286);
    EXPECT_EQ(text.minX(), 17);
    EXPECT_EQ(box->m_fRowHeight(), c.rowHeight);
    EXPECT_EQ(box->m_pTextView()->textAlignment(), c.alignment);
    EXPECT_FALSE(box->m_pTextView()->isEditable());
    EXPECT_EQ(box->m_pTextView()->text(), std::string(c.chars, 'a'));
    // One line of text gives 30 + 94 + 50 = 174.
    const double boxHeight = c.textHeight + 94 + 50;
    EXPECT_EQ(box->m_fBoxHeight(), boxHeight);
    // 284 is half the view's height. For a box 207 high, half is 103.5, which rounds to 104, so
    // the text starts at 284 + 66 - 104 = 246.
    EXPECT_EQ(text.minY(), 284 + 66 - std::round(boxHeight / 2));
    // One OK button, 120 wide, centred, 20 below the text (no image in the bundle counts).
    EXPECT_EQ(box->buttonOK()->frame(), Rect(17 + (286 - 120) / 2.0, std::trunc(text.maxY()) + 10, 120, 35));
  }
}

TEST_F(QMXUIMessageBoxTest, ALongMessageIsCappedAndItsButtonsPulledUp) {
  // 40 full lines of 18 points make 720, more than the whole 568-point view, so the cap must
  // apply.
  auto box = show(3, std::string(38 * 40, 'a'));
  EXPECT_EQ(box->m_fBoxHeight(), 568 - 108 + 50);
  // The capped text is 390 high and the box 510, so the sum of text height plus 144 that holds for
  // short messages no longer does.
  EXPECT_EQ(box->m_pTextView()->frame().height(), 568 - 20 - 88 - 70);
  // The buttons would fall below the capped height: they are pulled up to it.
  const Rect ok = box->buttonOK()->frame();
  EXPECT_EQ(ok.height(), 30);
  // With a box height of 510 this is 510 - 7.5 - 17.5 = 485.
  EXPECT_EQ(ok.minY(), box->m_fBoxHeight() - 7.5 - 35 / 2.0);
}

TEST_F(QMXUIMessageBoxTest, ALineHeightBelowOneStillLaysOut) {
  // A line height this small would turn into 0 if cut to a whole number, and a line count divided
  // by it would break. The measurer stays in force until the test ends, so it covers the whole
  // layout.
  platform::TextMeasurer::Scope tiny(std::make_shared<platform::FixedTextMeasurer>(0.5, 0.01));
  auto box = show(1, "a message in a font with hardly any line height");
  EXPECT_FALSE(box->bDismiss());
  EXPECT_GT(box->m_fBoxHeight(), 0);
}

TEST_F(QMXUIMessageBoxTest, BoxesStackAndTheNewestIsShown) {
  auto first = show(1, "first");
  const auto dimming = window_->viewWithTag(QMXUIMessageBox::kDimmingViewTag);
  ASSERT_TRUE(dimming);
  // Only the box that brought in the dimming view refers to it; the second box below has none of
  // its own.
  EXPECT_EQ(first->pBackView(), dimming);
  auto second = show(3, "second");
  EXPECT_EQ(QMXMessageBoxCount, 2);
  // The list is in opening order with the newest last, which is how the box to show again is found
  // after a close.
  EXPECT_EQ(g_ayMessageBox, (std::vector{first, second}));
  EXPECT_TRUE(first->isHidden());
  EXPECT_FALSE(second->isHidden());
  EXPECT_EQ(second->pBackView(), nullptr) << "the dimming view is reused";
  EXPECT_EQ(window_->subviews().back(), second);

  press(second->buttonCancel());
  EXPECT_EQ(QMXMessageBoxCount, 1);
  EXPECT_FALSE(first->isHidden()) << "shown again";
  // Coming back is animated. Either trace is accepted, an animation still on the layer or one
  // already recorded for the view.
  EXPECT_TRUE(first->layer().hasAnimation("") || !platform::Animation::recordsFor(*first).empty());
  EXPECT_EQ(window_->viewWithTag(QMXUIMessageBox::kDimmingViewTag), dimming) << "kept until its maker closes";

  press(first->buttonOK());
  EXPECT_EQ(QMXMessageBoxCount, 0);
  EXPECT_EQ(window_->viewWithTag(QMXUIMessageBox::kDimmingViewTag), nullptr);
}

TEST_F(QMXUIMessageBoxTest, ABoxOpenedFromTheCallbackCountsTheFirstAsClosed) {
  std::shared_ptr<QMXUIMessageBox> inner;
  int32_t countInside = -1;
  bool innerBackdrop = false;
  // The callback runs in the middle of the outer box's closing, so it sees the state that any code
  // reacting to an answer would see.
  auto outer = show(1, "outer", {}, [&](int64_t) {
    countInside = QMXMessageBoxCount;
    inner = QMXUIMessageBox::initWithFrame(Rect(0, 0, 320, 568), 1, {});
    // The backdrop is decided when a box is created, so it shows whether the outer box still
    // counted as open at that moment.
    innerBackdrop = inner->backgroundColor().has_value();
  });
  press(outer->buttonOK());
  // The count is lowered before the callback runs. The inner box is built but not shown, so the
  // count is still 0 afterwards.
  EXPECT_EQ(countInside, 0);
  EXPECT_TRUE(innerBackdrop) << "made as if no box were open: it has its own backdrop";
  EXPECT_EQ(QMXMessageBoxCount, 0);
}

TEST_F(QMXUIMessageBoxTest, ABoxThatCannotBeShownIsDismissedAndNeverCounted) {
  // An open box keeps the count at 1, so a failed box that wrongly lowers it would show as 0.
  auto open = show(1, "open");
  ASSERT_EQ(QMXMessageBoxCount, 1);

  struct Case {
    const char* why;
    bool keyWindow;
    platform::InterfaceOrientation orientation;
  };
  const Case cases[] = {
      {"no key window", false, platform::InterfaceOrientation::Portrait},
      {"an unknown orientation", true, static_cast<platform::InterfaceOrientation>(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment e = platform::Environment::current();
    e.statusBarOrientation = c.orientation;
    // The scope puts the previous environment back after each pass, so the unknown orientation
    // does not reach the steps that follow.
    platform::Environment::Scope scope(e);
    if (!c.keyWindow) platform::Window::setKeyWindow(nullptr);
    auto box = show(3, "nowhere");
    EXPECT_TRUE(box->bDismiss());
    EXPECT_EQ(box->superview(), nullptr);
    EXPECT_EQ(QMXMessageBoxCount, 1);
    box->hide();
    EXPECT_EQ(QMXMessageBoxCount, 1) << "its hide lowers nothing it never raised";
    // The first case took the key window away; the next one needs it back to fail for its own
    // reason.
    window_->makeKeyWindow();
  }
  open->hide();
  // Hidden twice on purpose: the first call takes the count from 1 to 0 and the second must not
  // take it to -1.
  open->hide();
  EXPECT_EQ(QMXMessageBoxCount, 0);
}

TEST_F(QMXUIMessageBoxTest, AGoneDelegateIsSkippedAndTheCloseButtonTellsNobody) {
  auto delegate = std::make_shared<RecordingDelegate>();
  std::vector<int64_t> called;
  // Built by hand because the close button has to be asked for before the box is shown, which the
  // helper leaves no room for.
  auto box = QMXUIMessageBox::initWithFrame(Rect(0, 0, 320, 568), 3, delegate, [&](int64_t i) { called.push_back(i); });
  box->setM_nsContent("abc");
  box->setBHasClose(true);
  box->showForView(nullptr, true);
  ASSERT_TRUE(box->buttonClose());
  EXPECT_EQ(box->buttonClose()->tag(), QMXUIMessageBox::kCloseButtonTag);
  EXPECT_EQ(box->buttonClose()->frame().size, (platform::Size{20, 20}));
  press(box->buttonClose());
  EXPECT_TRUE(box->bDismiss());
  EXPECT_TRUE(called.empty());
  EXPECT_TRUE(delegate->boxAnswers.empty());

  auto second = show(1, "abc", delegate);
  // This was the only strong reference, so the box's weak one has expired by the time the button
  // is pressed.
  delegate.reset();
  press(second->buttonOK());  // the delegate is gone: nothing to tell, no crash
  EXPECT_TRUE(second->bDismiss());
}

TEST_F(QMXUIMessageBoxTest, StyleImagesThatDoNotApplyGiveSeparatorLines) {
  platform::MethodRegistry::shared().addMethod(QMXUIMessageBox::staticClassName(), "qmxMsgBoxSetProperties:",
                                               [](platform::Object&, const std::any&, const std::any&) {
                                                 platform::Dictionary style;
                                                 // The style names images that cannot be loaded. The
                                                 // box then draws separator lines, as if the buttons
                                                 // were plain text.
                                                 style.set("qmxMsgBoxBtnOKImg", platform::Value("none.png"));
                                                 style.set("qmxMsgBoxBtnCancelImg", platform::Value("none.png"));
                                                 style.set("qmxMsgBoxBackColor", platform::Value(""));
                                                 return std::any(platform::Value(style));
                                               });
  auto box = show(3);
  platform::MethodRegistry::shared().removeMethod(QMXUIMessageBox::staticClassName(), "qmxMsgBoxSetProperties:");
  const Rect text = box->m_pTextView()->frame();
  const auto line = box->viewWithTag(QMXUIMessageBox::kSeparatorTag);
  const auto middle = box->viewWithTag(QMXUIMessageBox::kMiddleLineTag);
  // The extra comparison makes sure that the lookup by tag found a separate view and not the box
  // itself.
  ASSERT_TRUE(line && line != box);
  ASSERT_TRUE(middle && middle != box);
  EXPECT_EQ(line->frame(), Rect(17, std::trunc(text.maxY()) + 10, 286, 1));
  // The vertical line stands at 17 + 286 / 2 = 160, halfway across the text area, and starts level
  // with the horizontal one.
  EXPECT_EQ(middle->frame(), Rect(17 + 143, std::trunc(text.maxY()) + 10, 1, 45));
  // The buttons begin 10 below the separator, which puts them 20 below the text instead of the 10
  // used without lines.
  EXPECT_EQ(box->buttonOK()->frame().minY(), std::trunc(text.maxY()) + 20);
  EXPECT_EQ(box->nsBackColor(), "") << "an empty style value is ignored";
}

TEST_F(QMXUIMessageBoxTest, OnATabletTheBoxShowsThePlatformAlert) {
  // The device kind is set before the box is built, since the box behaves differently from then
  // on: it has no pan recognizer and is not counted.
  usePad();
  auto delegate = std::make_shared<RecordingDelegate>();
  std::vector<int64_t> called;
  auto box = QMXUIMessageBox::initWithFrame(Rect(0, 0, 768, 1024), 3, delegate, [&](int64_t i) { called.push_back(i); });
  box->setTag(42);
  box->setM_nsContent("sure?");
  box->showForView(nullptr, true);
  EXPECT_EQ(QMXMessageBoxCount, 0);
  EXPECT_TRUE(g_ayMessageBox.empty());
  EXPECT_EQ(box->panRecognizer(), nullptr);
  auto alert = box->MacAlertView();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->isVisible());
  // No title and no button texts were set, so the alert shows the box's defaults.
  EXPECT_EQ(alert->title(), "系统提示");
  EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"确定", "取消"}));
  EXPECT_EQ(alert->tag(), 42);
  ASSERT_TRUE(alert->dialogWindow());
  alert->pressButton(1);
  // The delegate hears of the press through its alert method, not its box method, so a delegate
  // used on both kinds of device has to handle both.
  EXPECT_EQ(delegate->alertAnswers, std::vector<int64_t>{1});
  EXPECT_TRUE(delegate->boxAnswers.empty());
  EXPECT_TRUE(called.empty()) << "the platform alert does not reach the callback";
}

TEST_F(QMXUIMessageBoxTest, AttributesGoToTheFirstOccurrenceInTheMessage) {
  auto box = show(1, "pay 100, not 100");
  box->setTextArrtibutes({std::nullopt, platform::Color::red(), std::nullopt}, "100");
  const platform::AttributedString text = box->m_pTextView()->attributedText();
  // In "pay 100, not 100" the first match starts at offset 4 and the second at 13, so these two
  // positions tell them apart.
  EXPECT_EQ(text.attributesAt(4).foregroundColor, platform::Color::red());
  EXPECT_EQ(text.attributesAt(13).foregroundColor, platform::Color::black());
  box->setTextArrtibutes({std::nullopt, platform::Color::blue(), std::nullopt}, "missing");
  // Text that does not occur changes nothing: the red set before is still there and no blue
  // appears.
  EXPECT_EQ(box->m_pTextView()->attributedText().attributesAt(4).foregroundColor, platform::Color::red());
}

}  // namespace
