/*
 * Builds title bars from a layout string of codes in the order left|previous|title
 * form|next|right, then checks frames, tags, labels and taps. The fixture puts the image list in
 * place first, because a bar reads it when it is made. A helper then hands the bar its delegate,
 * its layout string and last its frame, and setting the frame triggers the build. Taps end in a
 * screen that logs method name and sender tag, so an expectation compares plain strings. Later
 * tests take the paths that fall back to the base class: a tablet, or a bar without a layout
 * string.
 */
#include "Vantel/bars/QMXUIBaseTitleView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/Vantel/bars/CommandRowFixture.h"

namespace {

using commandrowtest::CommandRowFixture;
using platform::Dictionary;
using platform::Rect;
using platform::Value;
using platform::View;

// A screen that answers the four title bar calls and records them as "name tag".
class TitleScreen : public platform::Object {
 public:
  QMX_OBJECT(TitleScreen, platform::Object)
  std::vector<std::string> calls;
  static std::shared_ptr<TitleScreen> make() {
    auto screen = std::make_shared<TitleScreen>();
    auto& registry = platform::MethodRegistry::shared();
    // The handlers hold the screen weakly. With a shared pointer, a registered handler would keep
    // its own screen alive, and the test that drops its delegate could not make it vanish.
    std::weak_ptr<TitleScreen> weak = screen;
    for (const char* name : {"OnReturnBack", "OnBtnSearch:", "OnBtnPreStock:", "OnBtnNextStock:"}) {
      registry.addMethod(*screen, name, [weak, name](platform::Object&, const std::any& sender, const std::any&) {
        auto view = std::dynamic_pointer_cast<View>(platform::anyObject(sender));
        // A method without a colon gets no sender, so the cast yields null and the call is logged
        // with a dash, as in "OnReturnBack -".
        if (auto s = weak.lock()) s->calls.push_back(std::string(name) + " " + (view ? std::to_string(view->tag()) : "-"));
        return std::any();
      });
    }
    return screen;
  }
};

Value entry(std::initializer_list<std::pair<const char*, const char*>> fields) {
  Dictionary d;
  for (const auto& [k, v] : fields) d.set(k, Value(v));
  return Value(std::move(d));
}

class QMXUIBaseTitleViewTest : public CommandRowFixture {
 protected:
  void SetUp() override {
    CommandRowFixture::SetUp();
    // Against the 44-point bar, an image 30 high is centred at (44 - 30) / 2 = 7 and one 20 high
    // at 12. tbExact fills the height; tbTall, at 88, is too high and is halved to 30 by 44.
    writeImage("tbBack", {50, 30});
    writeImage("tbClose", {30, 30});
    writeImage("tbSearch", {30, 30});
    writeImage("tbArrow", {20, 20});
    writeImage("tbTall", {60, 88});
    writeImage("tbExact", {60, 44});
    // The keys are the codes of the layout string. "image" becomes a button's foreground picture
    // and "bkimage" its background, and either one alone gives the button its size. Code 07 names
    // a file that SetUp does not write.
    const Dictionary list{{"10", entry({{"title", "返回"}, {"bkimage", "tbBack.png"}})},
                          {"11", entry({{"title", "关闭"}, {"image", "tbClose.png"}})},
                          {"00", entry({{"image", "tbSearch.png"}})},
                          {"01", entry({{"image", "tbArrow.png"}})},
                          {"02", entry({{"image", "tbArrow.png"}})},
                          {"05", entry({{"bkimage", "tbTall.png"}})},
                          {"06", entry({{"bkimage", "tbExact.png"}, {"title", ""}})},
                          {"07", entry({{"image", "missing.png"}})}};
    ASSERT_TRUE(SetDictByListName(&list, QMXUIBaseTitleView::kListName));
  }
  void TearDown() override {
    // This value is static: left in place by one test, it would change what setTitle does in the
    // next.
    QMXUIBaseTitleView::setLoginTitleMainTitle(std::nullopt);
    CommandRowFixture::TearDown();
  }

  std::shared_ptr<QMXUIBaseTitleView> bar(const std::string& type, double width = 320) {
    auto b = View::create<QMXUIBaseTitleView>();
    b->setPDelegate(screen_);
    b->setNsType(type);
    b->setFrame(Rect(0, 20, width, 44));
    return b;
  }
  // The null rectangle means that no button was made. A button that exists but is hidden has the
  // frame Rect() instead, so the two outcomes stay distinct.
  static Rect frameOrNull(const std::shared_ptr<platform::Button>& b) { return b ? b->frame() : Rect::null(); }

  // The fixture has to own the screen, because a bar does not keep its delegate alive.
  std::shared_ptr<TitleScreen> screen_ = TitleScreen::make();
};

TEST_F(QMXUIBaseTitleViewTest, LayoutStringsBuildTheBar) {
  enum Form { kOneLine, kTwoLines, kImage };
  struct Case {
    const char* type;
    Rect left, previous, next, right;  // null: no such button
    // A new button's tag is its code read as a number, so 05 gives 5.
    int64_t leftTag;
    Form form;
    Rect title;
  };
  const Rect none = Rect::null();
  // First row: the left button starts 2 in and ends at 2 + 50 = 52, the right one starts at 320 -
  // 2 - 30 = 288, and the title gives up 52 at both ends to stay centred, 320 - 2 * 52 = 216. In
  // the third row the arrows stand 10 away from the outer buttons, so the left side ends at 72 +
  // 20 = 92 and the title keeps 320 - 2 * 92 = 136. Code 09 leaves a button out, and fields after
  // the fifth change nothing.
  const Case cases[] = {
      {"10|09|00|09|00", Rect(2, 7, 50, 30), none, none, Rect(288, 7, 30, 30), 10, kOneLine, Rect(52, 4.5, 216, 35)},
      // Missing and empty codes take their defaults; a tall image is shown at half size.
      {"05||1", Rect(2, 0, 30, 44), none, none, Rect(288, 7, 30, 30), 5, kTwoLines, Rect(32, 4.5, 256, 35)},
      {"06|01|00|02|00", Rect(2, 0, 60, 44), Rect(72, 12, 20, 20), Rect(258, 12, 20, 20), Rect(288, 7, 30, 30), 6,
       kOneLine, Rect(92, 4.5, 136, 35)},
      // A code the list lacks gives an unhidden button of no size.
      {"07|09|2|09|09", Rect(2, 22, 0, 0), none, none, none, 7, kImage, Rect(2, 0, 316, 44)},
      {"10|09|00|09|00|01|01", Rect(2, 7, 50, 30), none, none, Rect(288, 7, 30, 30), 10, kOneLine,
       Rect(52, 4.5, 216, 35)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto b = bar(c.type);
    EXPECT_EQ(b->frame(), Rect(0, 20, 320, 44));
    EXPECT_EQ(frameOrNull(b->firstTitleBtn()), c.left);
    EXPECT_EQ(frameOrNull(b->preTitleBtn()), c.previous);
    EXPECT_EQ(frameOrNull(b->nextTitleBtn()), c.next);
    EXPECT_EQ(frameOrNull(b->secondTitleBtn()), c.right);
    EXPECT_EQ(b->firstTitleBtn()->tag(), c.leftTag);
    EXPECT_FALSE(b->firstTitleBtn()->isHidden());
    if (b->secondTitleBtn()) {
      EXPECT_EQ(b->secondTitleBtn()->tag(), 0);
    }
    if (b->nextTitleBtn()) {
      EXPECT_EQ(b->nextTitleBtn()->tag(), 2);
    }
    ASSERT_TRUE(b->titleLab());
    EXPECT_EQ(b->titleLab()->superview(), b);
    EXPECT_EQ(b->topLab()->superview(), b->titleLab());
    // The top and bottom labels are inside titleLab. It must therefore stay visible in the
    // two-line form, and hiding it for an image takes both of them along even though their own
    // flags stay unset.
    EXPECT_EQ(b->titleLab()->isHidden(), c.form == kImage);
    EXPECT_EQ(b->topLab()->isHidden(), c.form == kOneLine);
    EXPECT_EQ(b->bottomLab()->isHidden(), c.form == kOneLine);
    if (c.form == kImage) {
      ASSERT_TRUE(b->titleImage());
      EXPECT_EQ(b->titleImage()->frame(), c.title);
    } else {
      EXPECT_FALSE(b->titleImage());
      EXPECT_EQ(b->titleLab()->frame(), c.title);
      // The frame is relative to titleLab: the lower third of its 35 points, from 35 * 2 / 3 down.
      EXPECT_EQ(b->bottomLab()->frame(), Rect(0, 70.0 / 3, c.title.width(), 35.0 / 3));
    }
  }
  auto b = bar("10|09|00|09|00");
  EXPECT_EQ(b->firstTitleBtn()->titleForState(platform::ControlState::Disabled), "返回");
  EXPECT_TRUE(b->firstTitleBtn()->backgroundImageForState(platform::ControlState::Normal));
  EXPECT_TRUE(b->secondTitleBtn()->imageForState(platform::ControlState::Normal));
}

// The delegate is looked up when the tap arrives, not when the button is built, so it may be set
// late, replaced or gone.
TEST_F(QMXUIBaseTitleViewTest, EachTapReachesTheDelegateOfTheMomentOnce) {
  auto b = View::create<QMXUIBaseTitleView>();
  b->setNsType("10|01|00|02|00");
  b->setFrame(Rect(0, 0, 320, 44));  // no delegate yet
  b->setPDelegate(screen_);
  tap(b->firstTitleBtn());
  tap(b->secondTitleBtn());
  tap(b->preTitleBtn());
  tap(b->nextTitleBtn());
  EXPECT_EQ(screen_->calls,
            (std::vector<std::string>{"OnReturnBack -", "OnBtnSearch: 0", "OnBtnPreStock: 1", "OnBtnNextStock: 2"}));

  // A code change reuses the button: its look is the new code's, its tag stays.
  const auto left = b->firstTitleBtn();
  b->setNsType("11|01|00|02|00");
  b->setFrame(b->frame());
  EXPECT_EQ(b->firstTitleBtn(), left);
  EXPECT_EQ(left->tag(), 10);
  EXPECT_EQ(left->titleForState(platform::ControlState::Normal), "关闭");
  EXPECT_TRUE(left->imageForState(platform::ControlState::Normal));
  // The frame follows the new code's 30-point image; code 10 had made the button 50 wide.
  EXPECT_EQ(left->frame(), Rect(2, 7, 30, 30));
  screen_->calls.clear();
  // The second build reused this button, so an action attached again by it would show up here as
  // two calls.
  tap(left);
  EXPECT_EQ(screen_->calls, std::vector<std::string>{"OnReturnBack -"}) << "one tap, one call";

  // Another delegate takes over; a gone one, or one without the methods, gets nothing.
  auto other = TitleScreen::make();
  b->setPDelegate(other);
  tap(b->secondTitleBtn());
  EXPECT_EQ(other->calls, std::vector<std::string>{"OnBtnSearch: 0"});
  EXPECT_EQ(screen_->calls.size(), 1u);
  // A plain object has none of the four methods, so the tap must be dropped rather than sent to
  // the earlier delegate.
  auto plain = std::make_shared<platform::Object>();
  b->setPDelegate(plain);
  tap(b->secondTitleBtn());
  EXPECT_EQ(other->calls.size(), 1u) << "an owner without the method gets nothing, the one before it neither";
  EXPECT_EQ(screen_->calls.size(), 1u);
  // The bar has to point at this screen when the last owner lets go; otherwise the tap below would
  // still meet the living plain object.
  b->setPDelegate(other);
  std::weak_ptr<TitleScreen> gone = other;
  other.reset();
  plain.reset();
  // Proves that neither the bar nor the registered handlers own the screen. Without this the next
  // tap could reach a living object and show nothing about a lost one.
  ASSERT_TRUE(gone.expired());
  tap(b->secondTitleBtn());
  EXPECT_EQ(screen_->calls.size(), 1u) << "a gone owner is skipped";
  b->setPDelegate(screen_);
  tap(b->secondTitleBtn());
  EXPECT_EQ(screen_->calls.back(), "OnBtnSearch: 0") << "the button still works for the next owner";
}

TEST_F(QMXUIBaseTitleViewTest, HiddenCodeHidesAndTheTitleMovesIn) {
  auto b = bar("06|01|00|02|00");
  auto previous = b->preTitleBtn();
  // Codes are compared as text: 09 hides the button, while 9 does not, although both read as the
  // same number.
  b->setNsType("06|09|00|9|00");
  b->setFrame(b->frame());
  EXPECT_TRUE(previous->isHidden());
  EXPECT_EQ(previous->frame(), Rect());
  EXPECT_EQ(b->preTitleBtn(), previous);
  EXPECT_FALSE(b->nextTitleBtn()->isHidden()) << "a lone 9 is an ordinary code";
  EXPECT_EQ(b->nextTitleBtn()->tag(), 2) << "made under code 02 and kept";
  // With the previous button gone the title starts at the left button's edge, 2 + 60 = 62, instead
  // of 92, and is 320 - 2 * 62 = 196 wide.
  EXPECT_EQ(b->titleLab()->frame(), Rect(62, 4.5, 196, 35));
}

TEST_F(QMXUIBaseTitleViewTest, NoSizeGoesNegative) {
  auto b = bar("06|01|00|02|00", 100);
  // The left half runs from 5 past the left button, 62 + 5 = 67, to the middle at 50. That would
  // be -17 wide, so the width stops at 0. The right half goes from 50 to the right button at 100 -
  // 32 = 68.
  EXPECT_EQ(b->preHideBtn()->frame(), Rect(67, 0, 0, 44));
  EXPECT_EQ(b->nextHideBtn()->frame(), Rect(50, 0, 18, 44));
  EXPECT_EQ(b->titleLab()->frame().size.width, 0);
  EXPECT_EQ(b->topLab()->frame().size.width, 0);
  EXPECT_EQ(b->bottomLab()->frame().size.width, 0);
  auto image = bar("06|09|2|09|00", 100);
  // Taking 62 off both ends of 100 would leave -24; the image view gets width 0 and keeps its
  // place and height.
  EXPECT_EQ(image->titleImage()->frame(), Rect(62, 0, 0, 44));
}

TEST_F(QMXUIBaseTitleViewTest, AnEmptyFrameKeepsTheFrameButRebuilds) {
  auto b = bar("10|09|00|09|00");
  b->setNsType("11|09|00|09|00");
  // An empty rectangle acts as a request to rebuild in place: the old frame is kept and the new
  // code 11 takes effect.
  b->setFrame(Rect());
  EXPECT_EQ(b->frame(), Rect(0, 20, 320, 44));
  EXPECT_EQ(b->firstTitleBtn()->titleForState(platform::ControlState::Normal), "关闭");
  EXPECT_EQ(b->firstTitleBtn()->frame(), Rect(2, 7, 30, 30));
}

TEST_F(QMXUIBaseTitleViewTest, ATabletBarIsItsBaseClass) {
  // The scope must be open before the bar is made and stay open to the end, since the later calls
  // are expected to behave as on a tablet too.
  platform::Environment::Scope pad(testsupport::device(true));
  auto b = bar("10|09|00|09|00", 768);
  EXPECT_EQ(b->frame(), Rect(0, 20, 768, 44));
  EXPECT_FALSE(b->firstTitleBtn());
  EXPECT_FALSE(b->titleLab());
  // Even the explicit build call makes no configured buttons here.
  b->setNewTitleView();
  EXPECT_FALSE(b->firstTitleBtn());
  b->setTitle("行情");
  // The base class stores the title, whereas a configured phone bar passes it to its label and
  // leaves nsTitle empty.
  EXPECT_EQ(b->nsTitle(), "行情");
  b->setCurrentStockInfo("000002", "SH.海邦化工");
  EXPECT_EQ(b->nsStockName(), "海邦化工");
  EXPECT_EQ(b->nsStockCode(), std::optional<std::string>("000002"));
}

TEST_F(QMXUIBaseTitleViewTest, TheTitleShowsTextOrAStock) {
  auto b = bar("10|01|1|02|00");
  b->setTitle("自选股");
  EXPECT_EQ(b->titleLab()->text(), "自选股");
  EXPECT_EQ(b->nsTitle(), "") << "the configured bar does not store its title";

  struct Case {
    const char* name;
    const char* shown;
  };
  // A name with a dot shows the part between the first dot and the next one, so "A.B.C" gives "B"
  // and "X." gives nothing. A name without a dot is shown whole.
  const Case cases[] = {{"SH.海邦化工", "海邦化工"}, {"A.B.C", "B"}, {"华宁环保", "华宁环保"}, {"X.", ""}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->setCurrentStockInfo("000010", c.name);
    EXPECT_EQ(b->topLab()->text(), c.shown);
    EXPECT_EQ(b->bottomLab()->text(), "000010");
    EXPECT_FALSE(b->topLab()->isHidden());
  }
  // The halves of the title step through the stocks now.
  auto left = b->preHideBtn();
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->isUserInteractionEnabled());
  EXPECT_FALSE(left->isHidden());
  // From 5 past the left button, 52 + 5 = 57, to the middle of the bar: 160 - 57 = 103.
  EXPECT_EQ(left->frame(), Rect(57, 0, 103, 44));
  tap(left);
  tap(b->nextHideBtn());
  // The halves call the same two delegate methods as the arrows, but they have no code, so their
  // tag is 0 instead of 1 or 2.
  EXPECT_EQ(screen_->calls, (std::vector<std::string>{"OnBtnPreStock: 0", "OnBtnNextStock: 0"}));

  // A plain title has no neighbours to step to, so setting one turns the halves off again.
  b->setTitle("行情");
  EXPECT_FALSE(left->isUserInteractionEnabled());

  auto image = platform::Image::withColor(platform::Color::red(), {10, 10});
  // The title form is part of the layout string, so the bar is rebuilt with form 2 before it is
  // given an image.
  b->setNsType("10|01|2|02|00");
  b->setFrame(b->frame());
  b->setTitleWithImage(image);
  EXPECT_TRUE(b->titleLab()->isHidden());
  EXPECT_TRUE(left->isHidden());
  EXPECT_EQ(b->titleImage()->image(), image);
}

// Screens hold their bar by the base class: the configured title and stock setters must
// still be the ones that run.
TEST_F(QMXUIBaseTitleViewTest, TheBaseClassReachesTheConfiguredSetters) {
  auto b = bar("10|01|1|02|00");
  QMXUIBaseTitleViewOld& base = *b;
  base.setTitle("自选股");
  EXPECT_EQ(b->titleLab()->text(), "自选股");
  EXPECT_EQ(b->nsTitle(), "");
  base.setCurrentStockInfo("000010", std::string("SH.华宁环保"));
  EXPECT_EQ(b->topLab()->text(), "华宁环保");
  EXPECT_EQ(b->bottomLab()->text(), "000010");
  EXPECT_TRUE(b->preHideBtn()->isUserInteractionEnabled());
  // A missing name leaves the upper line alone while the code below it still changes; an empty
  // string would count as a name.
  base.setCurrentStockInfo("000002", std::nullopt);
  EXPECT_EQ(b->topLab()->text(), "华宁环保") << "no name keeps the old one";
  EXPECT_EQ(b->bottomLab()->text(), "000002");
  // titlelabel belongs to the base class layout and titleLab to the configured one. The names
  // differ by a few letters, and a bar is expected to fill just one of them.
  EXPECT_FALSE(b->titlelabel()) << "the type-bit layout never ran";
}

// Every initialiser reads the list; without a layout string the type number lays the bar
// out as the base class does.
TEST_F(QMXUIBaseTitleViewTest, InitialisersGiveTheBaseTypeAndTheList) {
  struct Case {
    const char* name;
    std::shared_ptr<QMXUIBaseTitleView> bar;
    int type;
  };
  const Case cases[] = {{"init", QMXUIBaseTitleView::init(), 1},
                        {"frame", QMXUIBaseTitleView::initWithFrame(Rect()), 0},
                        {"frame and type", QMXUIBaseTitleView::initWithFrame(Rect(), 0x0101), 0x0101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bar->nType(), c.type);
    EXPECT_TRUE(c.bar->dicttitle());
    EXPECT_EQ(c.bar->nsType(), "");
  }
  // The type number builds firstBtn and titlelabel; firstTitleBtn, titleLab and topLab belong to
  // the layout string and stay null.
  auto b = QMXUIBaseTitleView::initWithFrame(Rect(0, 20, 320, 44), 0x0101);
  b->setTitle("资讯");
  EXPECT_EQ(b->nsTitle(), "资讯");
  ASSERT_TRUE(b->titlelabel());
  EXPECT_EQ(b->titlelabel()->text(), "资讯");
  ASSERT_TRUE(b->firstBtn());
  EXPECT_FALSE(b->firstBtn()->isHidden());
  EXPECT_FALSE(b->firstTitleBtn());
  EXPECT_FALSE(b->titleLab());
  b->setCurrentStockInfo("000010", std::string("SH.华宁环保"));
  EXPECT_EQ(b->nsStockName(), "华宁环保");
  EXPECT_FALSE(b->topLab());
}

TEST_F(QMXUIBaseTitleViewTest, TheLoginTitleStaysForItsEdition) {
  configure(Dictionary{{"MainTitle", Value("恒信通")}});
  auto b = View::create<QMXUIBaseTitleView>();
  b->setNsTitle(QMXUIBaseTitleView::kLoginTitle);
  b->setTitle("行情");
  EXPECT_EQ(b->nsTitle(), "行情") << "no edition keeps it by default";
  b->setNsTitle(QMXUIBaseTitleView::kLoginTitle);
  // The login title resists setTitle once this value is set to the same text as the configured
  // MainTitle. The configuration alone, tried above, was not enough.
  QMXUIBaseTitleView::setLoginTitleMainTitle("恒信通");
  b->setTitle("行情");
  EXPECT_EQ(b->nsTitle(), QMXUIBaseTitleView::kLoginTitle);
}

TEST_F(QMXUIBaseTitleViewTest, ABarWithoutDataOrListIsHarmless) {
  // A frame without a layout string builds no configured buttons, though the list has been read.
  auto b = View::create<QMXUIBaseTitleView>(Rect(0, 0, 320, 44));
  EXPECT_FALSE(b->firstTitleBtn());
  EXPECT_TRUE(b->dicttitle());
  b->setDicttitle(std::nullopt);
  // An explicit build fills in the default layout string. Without a list no code finds an image,
  // so the left button has no size and sits at half the height, 44 / 2 = 22.
  b->setNewTitleView();
  EXPECT_EQ(b->nsType(), QMXUIBaseTitleView::kDefaultType);
  ASSERT_TRUE(b->firstTitleBtn());
  EXPECT_EQ(b->firstTitleBtn()->frame(), Rect(2, 22, 0, 0));
  // Nothing is checked afterwards: the call with no image just has to return.
  b->setTitleWithImage(nullptr);
}

}  // namespace
