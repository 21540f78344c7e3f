/*
 * Checks a view that draws a random code with noise lines over it and compares typed text with
 * that code. The random source is handed in from outside and has to be set before the first
 * layout, since that layout makes the first code. After that a refresh, a tap or a new size makes
 * another. The tests read the result both from the view's own state and from a recording context,
 * so what is drawn can be compared with what is accepted. Seeded sources make the outcomes
 * repeatable, while constant or failing ones force the edge cases.
 */
#include "Vantel/widgets/qmxIdentifyCodeView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>

#include "platform/ui/RecordingContext.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/Application.h"

namespace {

using platform::Rect;
using Kind = platform::RecordingContext::Kind;

// A seeded source, so a failure can be replayed.
qmxIdentifyCodeView::RandomSource seeded(uint32_t seed) {
  // The engine sits behind a shared pointer so that copies of the returned function go on in one
  // sequence. Held by value, each copy would repeat the same numbers.
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine]() -> std::optional<uint32_t> { return static_cast<uint32_t>((*engine)()); };
}

// The source goes in before the layout; the other way round the first code would not come from the
// seed.
std::shared_ptr<qmxIdentifyCodeView> shownView(const Rect& frame, int64_t length, bool digits, uint32_t seed) {
  auto view = qmxIdentifyCodeView::initWithFrame(frame, length, digits);
  view->setRandomSource(seeded(seed));
  view->layoutIfNeeded();  // the first display
  return view;
}

// Gives one entry for each text drawn, in drawing order, so a code of five characters comes back
// as five strings.
std::vector<std::string> drawnTexts(qmxIdentifyCodeView& view) {
  platform::RecordingContext context;
  platform::drawViewTree(view, context);
  return context.texts();
}

TEST(qmxIdentifyCodeViewTest, CodesComeFromTheirAlphabetOnly) {
  const struct {
    bool digits;
    std::string alphabet;
  } cases[] = {
      {false, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
      {true, "0123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits ? "digits" : "letters and digits");
    auto view = shownView(Rect(0, 0, 150, 40), 5, c.digits, 7);
    std::set<char> seen;
    // 400 codes of 5 characters are 2,000 draws, about 32 for each of the 62 characters of the
    // larger alphabet. A character missing by chance is very unlikely, and the fixed seed gives
    // the same result on each run.
    for (int i = 0; i < 400; ++i) {
      view->qmxRefresh();
      ASSERT_TRUE(view->nsCode());
      ASSERT_EQ(view->nsCode()->size(), 5u);
      for (char ch : *view->nsCode()) {
        ASSERT_NE(c.alphabet.find(ch), std::string::npos) << int(ch);
        // In ASCII, 58 to 64 lie between '9' and 'A', and 91 to 96 between 'Z' and 'a'. A draw
        // over the whole span from '0' to 'z' would let them in.
        EXPECT_FALSE((ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 96)) << int(ch);
        seen.insert(ch);
      }
    }
    // Every character of the alphabet turns up in 2000 draws.
    EXPECT_EQ(seen.size(), c.alphabet.size());
  }
}

TEST(qmxIdentifyCodeViewTest, ValidityChecksTheCodeShownIgnoringCase) {
  auto fresh = qmxIdentifyCodeView::initWithFrame(Rect(0, 0, 150, 40));
  fresh->setRandomSource(seeded(1));
  // No layout has run yet, so there is no code at all, and no text can match.
  EXPECT_FALSE(fresh->isValid("abcde")) << "before any code";
  EXPECT_FALSE(fresh->nsCode());

  auto view = shownView(Rect(0, 0, 150, 40), 5, false, 3);
  const std::string code = *view->nsCode();
  std::string swapped = code;
  // Digits are not upper case and toupper leaves them alone, so only letters change. The cast
  // matters because isupper is undefined for negative char values.
  for (char& ch : swapped) ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch)) : char(std::toupper(ch));
  std::string changed = code;
  // The replacement is always a digit other than the one there, so it differs even when case is
  // ignored.
  changed[2] = changed[2] == '0' ? '1' : '0';
  const struct {
    const char* name;
    std::string typed;
    bool valid;
  } cases[] = {
      {"exact", code, true},
      {"other case", swapped, true},
      {"upper case", [&] { std::string s = code; for (char& ch : s) ch = char(std::toupper(ch)); return s; }(), true},
      {"one short", code.substr(0, 4), false},
      {"one more", code + "x", false},
      {"one changed", changed, false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(view->isValid(c.typed), c.valid);
  }
}

TEST(qmxIdentifyCodeViewTest, DrawingShowsTheSameCodeUntilARefresh) {
  auto view = shownView(Rect(0, 0, 150, 40), 5, false, 11);
  const std::string code = *view->nsCode();
  const auto first = drawnTexts(*view);
  const auto second = drawnTexts(*view);
  ASSERT_EQ(first.size(), 5u);
  // Equal lists show that drawing only reads the stored code; a code made during drawing would
  // differ between the two passes.
  EXPECT_EQ(first, second);
  std::string shown;
  for (const auto& t : first) shown += t;
  EXPECT_EQ(shown, code);
  EXPECT_TRUE(view->isValid(shown));

  // The same size laid out again keeps the code; a new size or a refresh makes a new one.
  view->setFrame(Rect(10, 10, 150, 40));
  // Only the origin has moved, from (0, 0) to (10, 10). The code depends on the size, so it must
  // survive this.
  view->layoutIfNeeded();
  EXPECT_EQ(*view->nsCode(), code);
  view->qmxRefresh();
  const std::string refreshed = *view->nsCode();
  EXPECT_NE(refreshed, code);
  EXPECT_FALSE(view->isValid(code));
  view->setFrame(Rect(10, 10, 180, 40));
  // The drawing pass is what lets the view notice the width of 180; the texts it returns are not
  // needed.
  drawnTexts(*view);
  EXPECT_NE(*view->nsCode(), refreshed);
}

TEST(qmxIdentifyCodeViewTest, GlyphsAndNoiseStayWithinTheirSpreads) {
  auto view = shownView(Rect(0, 0, 150, 40), 5, false, 5);
  const platform::Size cs =
      platform::TextMeasurer::current()->sizeOfLine("S", platform::Font::boldSystemFont(qmxIdentifyCodeView::kFontSize));
  // Each of the five characters has a slot 30 points wide. The room a letter can move in is what
  // its width leaves of the slot, in whole points and at least 1.
  const double step = 150.0 / 5;
  const double dx = std::max(1.0, std::floor(step - cs.width));
  for (int round = 0; round < 50; ++round) {
    view->qmxRefresh();
    ASSERT_EQ(view->glyphs().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      // Takes half of the spare width back off the rectangle's x to get the letter's place in its
      // slot. For a letter 20 wide that is (37.5 - 20) / 2 = 8.75 and dx is 10, so character 1
      // must lie from 30 - 1 = 29 to 30 + 10 - 2 = 38.
      const double left = view->glyphs()[i].rect.minX() - (150.0 / 4 - cs.width) / 2;
      EXPECT_GE(left, step * double(i) - 1);
      EXPECT_LE(left, step * double(i) + dx - 2);
      EXPECT_EQ(view->glyphs()[i].rect.size, (platform::Size{150.0 / 4, 40 - 12}));
    }
    ASSERT_EQ(view->lines().size(), 8u);
    for (const auto& line : view->lines()) {
      // The upper bounds are exclusive: 150 and 40 are already outside the view.
      EXPECT_TRUE(line.from.x >= 0 && line.from.x < 150 && line.to.y >= 0 && line.to.y < 40);
    }
  }
}

// The frames go down to nothing and the lengths to 0 and below, where a width divided by the
// length, or a remainder by a size cut to a whole number, would have a zero divisor.
TEST(qmxIdentifyCodeViewTest, TinyViewsAndLengthsDrawWithoutDividingByZero) {
  const struct {
    Rect frame;
    int64_t length;
    size_t codeLength;
  } cases[] = {
      {Rect(0, 0, 0, 0), 5, 5},  {Rect(0, 0, 1, 1), 5, 5},   {Rect(0, 0, 0.5, 0.5), 1, 1},
      {Rect(0, 0, 150, 40), 0, 0}, {Rect(0, 0, 150, 40), -3, 0}, {Rect(0, 0, 150, 40), 1, 1},
      {Rect(0, 0, 10, 40), 20, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.width() << " x " << c.frame.height() << ", length " << c.length);
    auto view = shownView(c.frame, c.length, false, 9);
    // A length of 0 or -3 still gives a code, an empty one. That is a different state from having
    // no code, which is what a failing source leaves.
    ASSERT_TRUE(view->nsCode());
    EXPECT_EQ(view->nsCode()->size(), c.codeLength);
    for (const auto& g : view->glyphs()) EXPECT_TRUE(std::isfinite(g.rect.minX()) && std::isfinite(g.rect.minY()));
    drawnTexts(*view);
    // An empty code is never valid, not even for an empty text.
    if (c.codeLength == 0) {
      EXPECT_FALSE(view->isValid(""));
    }
  }
}

TEST(qmxIdentifyCodeViewTest, AllZeroDashDrawsSolidNoise) {
  auto view = qmxIdentifyCodeView::initWithFrame(Rect(0, 0, 150, 40));
  // Every value a multiple of 420: each dash length (a remainder by 3, 5, 7 or 4) is 0.
  auto n = std::make_shared<uint32_t>(0);
  // The values run from 420 to 420,000 and start again after 1,000 calls, so they are never 0 and
  // stay well within 32 bits. The shared counter keeps copies of the function in one sequence.
  view->setRandomSource([n]() -> std::optional<uint32_t> { return 420u * ((*n)++ % 1000 + 1); });
  view->layoutIfNeeded();
  ASSERT_EQ(view->dash(), (std::vector<double>{0, 0, 0, 0, 0}));
  platform::RecordingContext context;
  platform::drawViewTree(*view, context);
  const auto strokes = context.operationsOf(Kind::StrokePath);
  ASSERT_EQ(strokes.size(), 8u);
  for (const auto& s : strokes) {
    EXPECT_EQ(s.stroke.lineWidth, 0.5);
    // Looks at the dash that takes effect, not at the one set: five zeros count as no pattern, so
    // the line is solid.
    EXPECT_TRUE(s.stroke.effectiveDash().empty());
  }
}

TEST(qmxIdentifyCodeViewTest, AFailingSourceLeavesNoCode) {
  auto view = qmxIdentifyCodeView::initWithFrame(Rect(0, 0, 150, 40));
  // An empty optional is how a source says that it has failed.
  view->setRandomSource([]() -> std::optional<uint32_t> { return std::nullopt; });
  view->layoutIfNeeded();
  EXPECT_FALSE(view->nsCode());
  EXPECT_TRUE(drawnTexts(*view).empty());
  // A source stuck on a value the uniform draw rejects fails too, instead of looping.
  view->setRandomSource([]() -> std::optional<uint32_t> { return 0; });
  // The refresh asks the new source at once; no layout is needed before the code is read.
  view->qmxRefresh();
  EXPECT_FALSE(view->nsCode());
  EXPECT_FALSE(view->isValid(""));
  // The kernel's generator by default.
  view->setRandomSource(nullptr);
  view->qmxRefresh();
  // A code appears again, so the two failures before it left nothing behind that blocks the view.
  ASSERT_TRUE(view->nsCode());
  EXPECT_EQ(view->nsCode()->size(), 5u);
}

TEST(qmxIdentifyCodeViewTest, ATapMakesANewCodeAndSetsTheBackground) {
  auto window = platform::View::create<platform::Window>(Rect(0, 0, 320, 568));
  window->makeKeyAndVisible();
  auto view = shownView(Rect(10, 100, 150, 40), 5, false, 21);
  view->setClBackground(platform::Color::rgba(0.9, 0.9, 0.8));
  window->addSubview(view);
  const std::string code = *view->nsCode();
  // Labels let touches pass until the host lets the view take them.
  window->tap({50, 120});
  // The same tap is sent twice with only the interaction flag changed between, so the flag alone
  // accounts for the new code.
  EXPECT_EQ(*view->nsCode(), code);
  view->setUserInteractionEnabled(true);
  window->tap({50, 120});
  EXPECT_NE(*view->nsCode(), code);
  EXPECT_EQ(view->backgroundColor(), platform::Color::rgba(0.9, 0.9, 0.8));
  // The key window and the application's list of windows are shared by the whole process; clearing
  // them keeps this window out of later tests.
  platform::Window::setKeyWindow(nullptr);
  platform::Application::shared()->removeAllWindows();
}

}  // namespace
