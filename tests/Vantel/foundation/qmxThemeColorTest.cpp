/*
 * Checks that the theme colour functions read the table belonging to the skin in force, and fall
 * back to a built-in default when it has no value. The expectations sit in static tables, one for
 * each style of lookup, and the tests loop over them while swapping what the shared manager holds.
 * The manager and g_nSkinType outlive a test, so the fixture saves both, clears the colour tables
 * and restores everything afterwards. A test sets the skin and the matching table before it asks
 * for a colour. Further tests cover images, the grid text, parameter colours, a font, key matching
 * and loading from the bundle.
 */
#include "Vantel/foundation/qmxThemeColor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/qmxColorFontManager.h"
#include "Vantel/foundation/qmxThemeFont.h"
#include "platform/core/FileUtil.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Color;
using platform::Dictionary;
using platform::Value;

// Every theme colour with a default, with its key as the tables spell it and both
// defaults; a misspelt key or default in the implementation shows here.
struct Defaulted {
  // Shown through SCOPED_TRACE, since a failure inside the loop would otherwise point at the same
  // line for every colour.
  const char* name;
  Color (*method)();
  const char* key;
  const char* black;
  const char* white;
};
// The label and the function pointer both come from m, so a row cannot report one function while
// calling another.
#define THEME(m, key, black, white) {#m, &m, key, black, white}
// Some rows have equal defaults, such as the editor background with 255,255,255 twice. For these
// the default alone cannot tell which skin was used; the differing table values in the test do
// that.
const Defaulted kDefaulted[] = {
    THEME(qmxThemeBackgroundColor, "qmxBackgroundColor", "48,48,48", "249,249,249"),
    THEME(qmxThemeBackgroundColorHQ, "qmxBackgroundColorHQ", "48,48,48", "249,249,249"),
    THEME(qmxThemeBackgroundColorJY, "qmxBackgroundColorJY", "48,48,48", "249,249,249"),
    THEME(qmxThemeBackgroundColorZX, "qmxBackgroundColorZX", "48,48,48", "249,249,249"),
    THEME(qmxThemeBackgroundColorEditor, "qmxBackgroundColorEdit", "255,255,255", "255,255,255"),
    THEME(qmxThemeBackgroundColorTableJY, "qmxViewBGColorTableJY", "14,16,20", "249,249,249"),
    THEME(qmxThemeBackgroundColorHQBlock, "qmxViewBGColorHQBlock", "48,48,48", "249,249,249"),
    THEME(qmxThemeBackgroundColorSection, "qmxViewBGColorSection", "41,41,41", "241,241,241"),
    THEME(qmxThemeBackgroundColorSectionSel, "qmxViewBGColorSectionSel", "60,60,60", "245,245,245"),
    THEME(qmxThemeTextColorForSection, "qmxTextColorSection", "220,220,220", "41,41,41"),
    THEME(qmxThemeTextColorForSectionSel, "qmxTextColorSectionSel", "220,220,220", "0,140,220"),
    THEME(qmxThemeTextColorNormal, "qmxTextColorNormal", "255,255,255", "0,0,0"),
    THEME(qmxThemeTextColorLabel, "qmxTextColorLabel", "255,255,255", "34,34,34"),
    THEME(qmxThemeTextColorReportTitle, "qmxTextColorReportTitle", "34,34,34", "255,255,255"),
    THEME(qmxThemeTextColorButton, "qmxTextColorButton", "255,255,255", "81,81,81"),
    THEME(qmxThemeTextColorButtonSel, "qmxTextColorButtonSel", "56,117,197", "0,0,0"),
    THEME(qmxThemeTextColorEditor, "qmxTextColorEditor", "0,0,0", "0,0,0"),
    THEME(qmxThemeTextColorTag, "qmxTextColorTag", "255,255,255", "81,81,81"),
    THEME(qmxThemeTextColorTagSel, "qmxTextColorTagSel", "255,255,255", "81,81,81"),
    THEME(qmxThemeBorderColor, "qmxBorderColor", "48,48,48", "232,232,232"),
    THEME(qmxThemeBorderColorLabel, "qmxBorderColorLabel", "48,48,48", "232,232,232"),
    THEME(qmxThemeBorderColorEditor, "qmxBorderColorEditor", "48,48,48", "232,232,232"),
    THEME(qmxThemeBorderColorGrid, "qmxBorderColorGrid", "43,43,43", "204,204,204"),
    THEME(qmxThemeBackgroundColorTagView, "qmxViewBGColorTag", "34,35,36", "46,52,67"),
    THEME(qmxThemeHQHideGridColor, "qmxHQHideGridColor", "96,96,96", "220,220,220"),
    THEME(qmxThemeHQGridColor, "qmxHQGridColor", "43,43,43", "220,220,220"),
    THEME(qmxThemeHQBalanceColor, "qmxHQBalanceColor", "255,255,255", "0,0,0"),
    THEME(qmxThemeHQUpColor, "qmxHQUpColor", "255,0,0", "255,54,49"),
    THEME(qmxThemeHQDownColor, "qmxHQDownColor", "0,255,0", "75,179,40"),
    THEME(qmxThemeHQKLineUpColor, "qmxHQKLineUpColor", "255,60,60", "255,54,49"),
    THEME(qmxThemeHQKLineDownColor, "qmxHQKLineDownColor", "0,228,255", "75,179,40"),
    THEME(qmxThemeHQCursorColor, "qmxHQCursorColor", "255,255,255", "85,85,85"),
    THEME(qmxThemeHQFixTextColor, "qmxHQFixTextColor", "204,204,204", "85,85,85"),
    THEME(qmxThemeHQAxisTextColor, "qmxHQAxisTextColor", "255,255,0", "85,85,85"),
    THEME(qmxThemeHQTipBackColor, "qmxHQTipBackColor", "0,0,0", "241,241,241"),
    THEME(qmxThemeHQTitleBackColor, "qmxHQTitleBackColor", "41,41,41", "241,241,241"),
    THEME(qmxThemeHQTableSelectColor, "qmxTableSelectColor", "56,56,56", "215,215,215"),
    THEME(qmxThemeHQCursorBackColor, "qmxHQCursorBackColor", "48,48,48", "35,120,220"),
    THEME(qmxThemeHQCursorTextColor, "qmxHQCursorTextColor", "255,255,0", "255,255,255"),
    THEME(qmxThemeHQReportCellColor, "qmxHQReportCellColor", "48,48,48", "255,255,255"),
    THEME(qmxThemeHQReportCellColorEx, "qmxHQReportCellColorEx", "44,44,44", "249,249,249"),
    THEME(qmxThemeJYReportCellColor, "qmxJYReportCellColor", "48,48,48", "255,255,255"),
    THEME(qmxThemeJYReportCellColorEx, "qmxJYReportCellColorEx", "46,46,46", "249,249,249"),
    THEME(qmxThemeJYGridColor, "qmxJYGridColor", "43,43,43", "220,220,220"),
    THEME(qmxThemeJYToolbarBgColor, "qmxJYToolbarBgColor", "58,58,58", "157,157,157"),
    THEME(qmxThemeJYTitleBackColor, "qmxJYTitleBackColor", "41,41,41", "220,220,220"),
    THEME(qmxJYTableSelectColor, "qmxJYTableSelectColor", "56,56,56", "215,215,215"),
};

// The optional colours: nothing unless the key has a value.
struct Optional {
  const char* name;
  // The optional result keeps "no value" apart from a real colour, so there is no default to list
  // here.
  std::optional<Color> (*method)();
  const char* key;
};
#define OPTIONAL_THEME(m, key) {#m, &m, key}
const Optional kOptional[] = {
    OPTIONAL_THEME(qmxThemeHQTitleUpColor, "qmxHQTitleUpColor"),
    OPTIONAL_THEME(qmxThemeHQTitleDownColor, "qmxHQTItleDownColor"),
    OPTIONAL_THEME(qmxThemeHQFixYAxiColor, "qmxHQFixYAxiColor"),
    OPTIONAL_THEME(qmxThemeTrendLineColor, "qmxTrendLineColor"),
    OPTIONAL_THEME(qmxThemeTrendGradientColor, "qmxTrendGradientColor"),
    OPTIONAL_THEME(qmxThemeTrendGradientColorEx, "qmxTrendGradientColorEx"),
};

// The colours that try an image, a trend key or a chain first, with the key and defaults
// they end at.
struct Chained {
  const char* name;
  Color (*method)();
  const char* ownKey;  // the key that wins when set ("" for the image-first ones)
  const char* black;
  const char* white;
};
const Chained kChained[] = {
    {"qmxThemeBackgroundColorTitle", &qmxThemeBackgroundColorTitle, "qmxBackgroundColorTitle", "34,35,36", "35,38,52"},
    {"qmxThemeBackgroundColorToolBar", &qmxThemeBackgroundColorToolBar, "qmxViewBGColorToolbar", "34,35,36", "35,38,52"},
    {"qmxThemeBackgroundColorTitleTrend", &qmxThemeBackgroundColorTitleTrend, "qmxViewBGColorTitle_Trend", "34,35,36",
     "35,38,52"},
    {"qmxThemeBackgroundColorToolBarTrend", &qmxThemeBackgroundColorToolBarTrend, "qmxViewBGColorToolbarTrend",
     "34,35,36", "35,38,52"},
};

// Expected texts become colours through the library's own parser, so the tests compare colours and
// not spellings.
Color rgb(const char* text) { return colorWithQmxRGBStr(text); }

// Keeps the process-wide theme state of one test from reaching the next. The skin is saved but not
// reset, so each test sets g_nSkinType before it reads a colour.
class qmxThemeColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = qmxColorFontManager::getShareInstance();
    // Both tables are saved before they are cleared below; in the other order TearDown would put
    // back empty ones.
    savedBlack_ = manager_->dictData();
    savedWhite_ = manager_->dictData1();
    savedSkin_ = g_nSkinType.load();
    // nullopt stands for no table at all, which the tests treat separately from a table whose
    // entry is empty.
    manager_->setDictData(std::nullopt);
    manager_->setDictData1(std::nullopt);
  }
  void TearDown() override {
    manager_->setDictData(savedBlack_);
    manager_->setDictData1(savedWhite_);
    g_nSkinType = savedSkin_;
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the manager is fetched
  // and restored while the temporary bundle is in place.
  testsupport::TempAppBundle app_;
  std::shared_ptr<qmxColorFontManager> manager_;
  std::optional<Dictionary> savedBlack_;
  std::optional<Dictionary> savedWhite_;
  int savedSkin_ = 0;
};

// Takes each colour through three stages under each skin: no tables, empty entries, then filled
// entries. With qmxBorderColor and skin 1 the results are 232,232,232 twice and then 4,5,6,0.5;
// with skin 3 they are 48,48,48 twice and then 1,2,3.
TEST_F(qmxThemeColorTest, EveryKeyGivesItsDefaultPerSkinAndItsTableValue) {
  struct Skin {
    int number;
    // Tells whether the number should lead to the white table and the white defaults.
    bool white;
  };
  // Numbers 1 and 2 are white. 3 and -1 show that black is the answer for other numbers too, not
  // just a match on 0.
  for (const Skin skin : {Skin{0, false}, Skin{1, true}, Skin{2, true}, Skin{3, false}, Skin{-1, false}}) {
    g_nSkinType = skin.number;
    for (const Defaulted& d : kDefaulted) {
      SCOPED_TRACE(std::string(d.name) + " skin " + std::to_string(skin.number));
      // The round before left both tables filled, so they are removed again to reach the bare
      // default.
      manager_->setDictData(std::nullopt);
      manager_->setDictData1(std::nullopt);
      EXPECT_EQ(d.method(), rgb(skin.white ? d.white : d.black));
      // An empty text counts as missing.
      manager_->setDictData(Dictionary{{d.key, Value("")}});
      // Both tables get the empty text, so the lookup meets it whichever skin is in force.
      manager_->setDictData1(Dictionary{{d.key, Value("")}});
      EXPECT_EQ(d.method(), rgb(skin.white ? d.white : d.black));
      // Only the table of the skin in force counts.
      manager_->setDictData(Dictionary{{d.key, Value("1,2,3")}});
      // The two tables hold different values, so reading the wrong one fails the check. The fourth
      // number also shows that a longer colour text passes through whole.
      manager_->setDictData1(Dictionary{{d.key, Value("4,5,6,0.5")}});
      EXPECT_EQ(d.method(), skin.white ? rgb("4,5,6,0.5") : rgb("1,2,3"));
    }
  }
}

TEST_F(qmxThemeColorTest, OptionalColoursAreNothingWithoutAValue) {
  for (const Optional& o : kOptional) {
    SCOPED_TRACE(o.name);
    g_nSkinType = 0;
    // The key is present here, so this shows that an empty text gives nothing rather than some
    // parsed colour.
    manager_->setDictData(Dictionary{{o.key, Value("")}});
    EXPECT_EQ(o.method(), std::nullopt);
    manager_->setDictData(Dictionary{{o.key, Value("7,8,9")}});
    EXPECT_EQ(o.method(), rgb("7,8,9"));
    g_nSkinType = 1;  // the white table has nothing
    EXPECT_EQ(o.method(), std::nullopt);
  }
  // The key is spelt with a capital I in "TItle": the other spelling is not read.
  g_nSkinType = 0;
  // The new table replaces the old one whole, so the other spelling is the single entry and a
  // lookup that accepted it would return 1,1,1.
  manager_->setDictData(Dictionary{{"qmxHQTitleDownColor", Value("1,1,1")}});
  EXPECT_EQ(qmxThemeHQTitleDownColor(), std::nullopt);
}

// This test writes no image, so the tables and defaults decide, also for the colours that would
// try an image first.
TEST_F(qmxThemeColorTest, ChainedColoursFallThroughToTheTitleColour) {
  for (const Chained& c : kChained) {
    SCOPED_TRACE(c.name);
    for (int skin : {0, 1}) {
      g_nSkinType = skin;
      manager_->setDictData(std::nullopt);
      manager_->setDictData1(std::nullopt);
      // Without tables each chain runs to its end, and the four rows share the same defaults
      // there: 34,35,36 for black and 35,38,52 for white.
      EXPECT_EQ(c.method(), rgb(skin == 1 ? c.white : c.black));
      // One table serves both skins, so the colour's own key has to win whichever of them is read.
      const Dictionary own{{c.ownKey, Value("10,20,30")}};
      manager_->setDictData(own);
      manager_->setDictData1(own);
      EXPECT_EQ(c.method(), rgb("10,20,30"));
    }
  }
  // Neither trend key set: the tool bar's trend colour is the title colour.
  g_nSkinType = 0;
  manager_->setDictData(Dictionary{{"qmxBackgroundColorTitle", Value("1,2,3")}});
  EXPECT_EQ(qmxThemeBackgroundColorToolBarTrend(), rgb("1,2,3"));
  // The title's trend key now stands beside the plain title key and comes earlier in the chain, so
  // 4,4,4 replaces 1,2,3.
  manager_->setDictData(Dictionary{{"qmxBackgroundColorTitle", Value("1,2,3")}, {"qmxViewBGColorTitle_Trend", Value("4,4,4")}});
  EXPECT_EQ(qmxThemeBackgroundColorToolBarTrend(), rgb("4,4,4"));
}

// A colour made from an image reports isPattern, which tells it from a table colour. The images
// are written between the calls, so each step shows what one more file changes.
TEST_F(qmxThemeColorTest, TitleAndToolBarImagesWinOverTheTables) {
  const auto png = platform::Image::withColor(Color::red(), {4, 4})->pngData();
  const std::string bytes(png.begin(), png.end());
  // This entry stays in place throughout: it loses to the image at first and is the fallback once
  // that image does not apply.
  manager_->setDictData(Dictionary{{"qmxBackgroundColorTitle", Value("1,2,3")}});
  g_nSkinType = 0;
  app_.writeBundleFile("image/QMXnavbarbg.png", bytes);
  EXPECT_TRUE(qmxThemeBackgroundColorTitle().isPattern());
  // The tool bar looks for an image of its own, so the navigation bar's file does not affect it.
  EXPECT_FALSE(qmxThemeBackgroundColorToolBar().isPattern());
  // Systems before 7 look for the older image.
  platform::Environment old;
  old.systemVersion = "6.1";
  {
    // The older system holds only inside this block; the checks after it run under the former
    // environment again.
    platform::Environment::Scope scope(old);
    EXPECT_EQ(qmxThemeBackgroundColorTitle(), rgb("1,2,3"));
  }
  app_.writeBundleFile("image/QMXTabBarBG.png", bytes);
  EXPECT_TRUE(qmxThemeBackgroundColorToolBar().isPattern());
  // No trend key is set, so the trend variant also ends at a colour made from an image.
  EXPECT_TRUE(qmxThemeBackgroundColorToolBarTrend().isPattern());
}

TEST_F(qmxThemeColorTest, GridStringParamColoursAndWudangFont) {
  g_nSkinType = 0;
  EXPECT_EQ(qmxThemeGridColorString(), "43,43,43");
  // Skin 2 is a white one, so from here on the calls to setDictData1 decide the results.
  g_nSkinType = 2;
  EXPECT_EQ(qmxThemeGridColorString(), "242,242,242");
  manager_->setDictData1(Dictionary{{"qmxGridColor", Value("1, 2, 3")}});
  // The grid colour is returned as text and not parsed, so the blanks after the commas survive.
  EXPECT_EQ(qmxThemeGridColorString(), "1, 2, 3");

  const auto chart = qmxTechSetting::getInstance();
  // An empty list counts like a missing one, and the chart settings' own colours are returned.
  manager_->setDictData1(Dictionary{{"qmxHQParamsColors", Value(platform::Array{})}});
  EXPECT_EQ(qmxThemeHQParamColors(), chart->ayParamColors());
  manager_->setDictData1(
      Dictionary{{"qmxHQParamsColors", Value(platform::Array{Value("255,0,0"), Value("0,255,0"), Value("0,0,255")})}});
  // The colours come back in the order of the list.
  EXPECT_EQ(qmxThemeHQParamColors(), (std::vector<Color>{rgb("255,0,0"), rgb("0,255,0"), rgb("0,0,255")}));

  struct Case {
    const char* why;
    Value size;
    bool themed;
  };
  // The size may be a number or a text, and both forms of 13 give the themed font. Zero, a
  // negative size and a missing entry all lead to the chart's own font.
  const Case cases[] = {{"13 points", Value(int64_t{13}), true}, {"text 13", Value("13"), true},
                        {"zero", Value("0"), false},             {"negative", Value(int64_t{-4}), false},
                        {"absent", Value(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Dictionary table;
    // A null size leaves the key out altogether instead of storing a null under it.
    if (!c.size.isNull()) table.set("qmxHQWuDangFont", c.size);
    manager_->setDictData1(table);
    const platform::Font font = qmxThemeHQWudangFont();
    if (c.themed) {
      EXPECT_EQ(font, platform::Font::named(g_nsFontName.get(), 13));
    } else {
      EXPECT_EQ(font, chart->drawTxtFont());
    }
  }
}

// The table really has an entry under the empty key, so the null result for "" comes from the
// lookup refusing that key and not from a missing entry.
TEST_F(qmxThemeColorTest, ValueLookupIsExactAndSkipsEmptyKeys) {
  g_nSkinType = 0;
  manager_->setDictData(Dictionary{{"qmxBorderColor", Value("1,1,1")}, {"", Value("2,2,2")}});
  EXPECT_EQ(qmxColorFontManager::qmxValueForKey("qmxBorderColor"), Value("1,1,1"));
  EXPECT_TRUE(qmxColorFontManager::qmxValueForKey("qmxbordercolor").isNull());
  EXPECT_TRUE(qmxColorFontManager::qmxValueForKey("").isNull());
  EXPECT_EQ(qmxStringWithThemeSubFix(Color::red(), "x"), std::nullopt);
}

TEST_F(qmxThemeColorTest, TablesAreReadFromTheBundlesPlistFolder) {
  app_.writeBundleFile("plist/qmxColorFontFileBlack.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                       "<key>qmxBackgroundColor</key><string>9,9,9</string></dict></plist>");
  // Called after the file is written, because this call is what fills the manager's tables from
  // the folder.
  manager_->LoadInitData();
  ASSERT_TRUE(manager_->dictData());
  // No white file was written, so that table stays absent and skin 1 falls back to its default
  // below.
  EXPECT_FALSE(manager_->dictData1());
  g_nSkinType = 0;
  EXPECT_EQ(qmxThemeBackgroundColor(), rgb("9,9,9"));
  g_nSkinType = 1;
  EXPECT_EQ(qmxThemeBackgroundColor(), rgb("249,249,249"));
}

}  // namespace
