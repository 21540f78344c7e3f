/*
 * Drives a search bar through taps, keyboard input and direct drawing, and checks what it reports
 * and shows. The fixture puts the bar in a key window; the recording delegate turns callbacks into
 * a list of strings, so a test compares both the order and the text of events in one step. Its
 * answer to the should-begin question also steers whether editing starts. First responder,
 * keyboard and window list are shared by the whole process, so teardown puts them back before the
 * next test.
 */
#include "platform/ui/SearchBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Callbacks append to one list, so their relative order can be checked and not just that they
// happened.
class RecordingSearchDelegate : public SearchBarDelegate {
 public:
  std::vector<std::string> calls;
  bool allowBegin = true;

  bool searchBarShouldBeginEditing(SearchBar&) override {
    calls.push_back("should-begin");
    return allowBegin;
  }
  void searchBarTextDidBeginEditing(SearchBar&) override { calls.push_back("begin"); }
  void searchBarTextDidEndEditing(SearchBar&) override { calls.push_back("end"); }
  void searchBar_textDidChange(SearchBar&, std::string_view text) override {
    calls.push_back("change " + std::string(text));
  }
  // Takes the text from the bar at the moment of the call, which shows that the bar already holds
  // the typed text when the search is reported.
  void searchBarSearchButtonClicked(SearchBar& bar) override { calls.push_back("search " + bar.text()); }
};

class SearchBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = View::create<Window>();
    window->makeKeyAndVisible();
    bar = View::create<SearchBar>(Rect(100, 20, 160, 28));
    bar->setDelegate(delegate);
    window->addSubview(bar);
  }
  void TearDown() override {
    // Editing ends while the window still exists; the keyboard reset and the removal of windows
    // come after it.
    if (auto first = Responder::firstResponder()) first->resignFirstResponder();
    Keyboard::shared().reset();
    Application::shared()->removeAllWindows();
  }
  // The centre of the bar in window coordinates: 100 + 160 / 2 and 20 + 28 / 2.
  void tapBar() { window->tap(Point{180, 34}); }

  Environment::Scope phone{Environment{}};
  std::shared_ptr<Window> window;
  std::shared_ptr<SearchBar> bar;
  std::shared_ptr<RecordingSearchDelegate> delegate = std::make_shared<RecordingSearchDelegate>();
};

TEST_F(SearchBarTest, TheFieldSitsInsideTheBarAndCarriesItsTextSettings) {
  bar->setPlaceholder("代码或拼音");
  bar->setAutocorrectionType(AutocorrectionType::No);
  bar->setAutocapitalizationType(AutocapitalizationType::None);
  bar->layoutIfNeeded();
  const auto& field = bar->searchField();
  EXPECT_EQ(field->superview().get(), bar.get());
  // Insets of 6 at the sides and 4 above and below leave 160 - 12 by 28 - 8.
  EXPECT_EQ(field->frame(), Rect(6, 4, 148, 20));
  EXPECT_EQ(field->placeholder(), "代码或拼音");
  EXPECT_EQ(field->autocorrectionType(), AutocorrectionType::No);
  EXPECT_EQ(field->autocapitalizationType(), AutocapitalizationType::None);
  bar->setFrame(Rect(0, 0, 8, 4));
  bar->layoutIfNeeded();
  EXPECT_EQ(field->frame(), Rect(6, 4, 0, 0)) << "a bar smaller than its insets gives the field no negative size";
}

TEST_F(SearchBarTest, ATapAsksTheDelegateWhetherEditingMayBegin) {
  struct Case {
    const char* why;
    bool allow;
    bool editing;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a refusal keeps the keyboard closed", false, false, {"should-begin"}},
      {"consent lets the field edit", true, true, {"should-begin", "begin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    delegate->calls.clear();
    delegate->allowBegin = c.allow;
    tapBar();
    EXPECT_EQ(bar->isEditing(), c.editing);
    EXPECT_EQ(Keyboard::shared().isVisible(), c.editing);
    EXPECT_EQ(delegate->calls, c.calls);
    // Closes the keyboard between cases. The "end" this may record comes after the comparison, and
    // the next case clears it.
    if (auto first = Responder::firstResponder()) first->resignFirstResponder();
  }
}

TEST_F(SearchBarTest, TypingReportsTheTextAndTheReturnKeySearches) {
  ASSERT_TRUE(bar->becomeFirstResponder());
  EXPECT_TRUE(Keyboard::shared().typeText("60"));
  Keyboard::shared().pressKey("Return");
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should-begin", "begin", "change 6", "change 60", "search 60"}));
}

TEST_F(SearchBarTest, TheBackgroundImageWinsOverTheTintAndTheTintOverTheGrey) {
  // The plain auto return type copies the operations, so the list outlives the context it was
  // recorded in.
  const auto drawn = [&]() {
    RecordingContext context;
    bar->drawRect(context, bar->bounds());
    return context.operations();
  };
  auto grey = drawn();
  ASSERT_EQ(grey.size(), 1u);
  EXPECT_EQ(grey[0].kind, RecordingContext::Kind::FillRect);
  EXPECT_EQ(grey[0].rect, Rect(0, 0, 160, 28));
  bar->setBarTintColor(Color::rgba(1, 0, 0));
  auto tinted = drawn();
  ASSERT_EQ(tinted.size(), 1u);
  EXPECT_EQ(tinted[0].color, Color::rgba(1, 0, 0));
  bar->setTranslucent(true);
  EXPECT_LT(drawn()[0].color.alpha(), 1) << "a translucent bar lets the title bar show through";
  // Even a fully clear image replaces the red tint set above: one image operation and no fill
  // beside it.
  const auto image = Image::withColor(Color::clear());
  bar->setBackgroundImage(image);
  auto pictured = drawn();
  ASSERT_EQ(pictured.size(), 1u);
  EXPECT_EQ(pictured[0].kind, RecordingContext::Kind::Image);
  EXPECT_EQ(pictured[0].image, image.get());
}

}  // namespace
}  // namespace platform
