/*
 * Checks the settings object for charts: its built-in defaults, the values read over them from the
 * qmxCustomSetting list, saving, and the notices sent when the refresh period changes. A test
 * usually writes a list into the temporary app bundle, creates the object, which reads the list,
 * and then looks at the getters and at the global g_nTime, into which a usable period is copied.
 * Text sizes and the title of the moving average set depend on the device, so an Environment scope
 * has to be in place before the object is created.
 */
#include "Kestrum/base/qmxTechSetting.h"

#include <gtest/gtest.h>

#include <limits>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "tests/support/TempAppBundle.h"

using platform::Array;
using platform::Color;
using platform::Dictionary;
using platform::Environment;
using platform::Value;

namespace {

std::string xmlOf(const Dictionary& d) { return platform::PropertyList::toXml(Value(d)).value_or(""); }

// Only the idiom and the screen size are set; the rest of the environment keeps its default
// values.
Environment device(platform::Idiom idiom, double width, double height) {
  Environment env;
  env.idiom = idiom;
  env.screenSize = {width, height};
  return env;
}

class qmxTechSettingTest : public testing::Test {
 protected:
  void SetUp() override { g_nTime = 7; }  // not the default, so a copy into it shows
  // g_nTime is global and outlives the fixture, so it is put back for the tests that follow.
  void TearDown() override { g_nTime = 5; }

  // Has to run before create() or ReadData(), which are the points where the list is read.
  void saveInDocuments(const Dictionary& d) const { app.writeDocumentsFile("qmxCustomSetting.plist", xmlOf(d)); }

  testsupport::TempAppBundle app;
  // A small phone is the device unless a test puts its own scope on top.
  Environment::Scope phone{device(platform::Idiom::Phone, 320, 568)};
  // Measured text is 0.5 times the font size wide and 1.2 times high, so expected sizes can be
  // worked out without real fonts.
  platform::TextMeasurer::Scope measurer{std::make_shared<platform::FixedTextMeasurer>(0.5, 1.2)};
};

TEST_F(qmxTechSettingTest, WithoutASavedListTheDefaultsHoldAndTheGlobalPeriodIsLeftAlone) {
  auto s = qmxTechSetting::create();
  EXPECT_EQ(s->nRequestTimer(), 5);
  // The object holds its default of 5 while the global keeps the 7 from SetUp: with no list to
  // read, nothing is copied.
  EXPECT_EQ(g_nTime, 7);
  EXPECT_EQ(s->nDateMargin(), 6);
  EXPECT_EQ(s->nTechCustomDay(), 2u);
  EXPECT_EQ(s->nTechCustomMin(), 3u);
  EXPECT_EQ(s->nKLineChuQuan(), 0u);
  EXPECT_EQ(s->nAutoTestServer(), 1);
  EXPECT_EQ(s->nAutoUseFastServer(), 1);
  EXPECT_EQ(s->nMenuType(), 0);

  const struct {
    const char* name;
    Color color;
    uint64_t rgb;
  } colours[] = {
      {"up", s->upColor(), 0xFF0000},           {"down", s->downColor(), 0x00BB33},
      {"balance", s->balanceColor(), 0xFFFFFF}, {"kline up", s->kLineUpColor(), 0xFF0000},
      {"kline down", s->kLineDownColor(), 0x00FFFF}, {"sum", s->sumColor(), 0x11FFFF},
      {"background", s->backgroundColor(), 0x1B1B1B}, {"grid", s->gridColor(), 0x282828},
      {"cursor", s->cursorColor(), 0xFFFFFF},   {"hidden grid", s->hideGridColor(), 0x606060},
      {"fixed text", s->fixTxtColor(), 0xCCCCCC}, {"axis text", s->axisTxtColor(), 0xFFFFCC},
      {"tip back", s->tipBackColor(), 0x111111},
  };
  for (const auto& c : colours) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.color, colorWithRGBULong(c.rgb));
  }
}

TEST_F(qmxTechSettingTest, TheBuiltInIndicatorSetsAreAllThereAndMAFollowsTheDevice) {
  auto s = qmxTechSetting::create();
  const auto& sets = s->techParamSetting();
  // The codes 1900 to 1921 are 22 numbers, and 1901 is not used, which leaves 21.
  EXPECT_EQ(sets.size(), 21u);
  EXPECT_EQ(sets.count("1901"), 0u);
  for (int code = 1900; code <= 1921; ++code) {
    if (code == 1901) continue;
    EXPECT_EQ(sets.count(std::to_string(code)), 1u) << code;
  }
  const qmxtechParamSet& ma = *sets.at("1900");
  // On a phone the title has three places, yet the set keeps five names and five parameters, so
  // more lines can be turned on later without losing their periods.
  EXPECT_EQ(ma.kindName(), "MA(%d,%d,%d)");
  EXPECT_EQ(ma.valueNums(), 3);
  EXPECT_EQ(ma.ayNames(), std::vector<std::string>(5, "%d"));
  EXPECT_EQ(ma.ayParams(), (std::vector<int>{5, 10, 20, 60, 120}));
  EXPECT_EQ(sets.at("1902")->kindName(), "");
  EXPECT_EQ(sets.at("1902")->ayNames(), (std::vector<std::string>{"MACD(%d,%d,%d)", "DIF", "DEA"}));
  EXPECT_EQ(sets.at("1908")->ayParams(), std::vector<int>{});
  EXPECT_EQ(sets.at("1921")->ayNames(), std::vector<std::string>(4, " "));

  // The built-in title is chosen from the device, so a second object is created while the tablet
  // scope is active; it starts with five lines.
  Environment::Scope pad(device(platform::Idiom::Pad, 768, 1024));
  auto onPad = qmxTechSetting::create();
  EXPECT_EQ(onPad->techParamSetting().at("1900")->kindName(), "MA(%d,%d,%d,%d,%d)");
  EXPECT_EQ(onPad->getTechParamSettingMAnum(), 5);
}

TEST_F(qmxTechSettingTest, TextSizesFollowTheDevice) {
  struct Case {
    const char* why;
    Environment env;
    double drawSize;
    double reportSize;
  };
  // The idiom is looked at before the screen: a tablet of 375 x 667 still gets the tablet sizes.
  // Among phones, 375 x 667 and 414 x 736 get the larger text, while 375 x 812 gets the same sizes
  // as the small phone although it is taller.
  const Case cases[] = {
      {"tablet", device(platform::Idiom::Pad, 768, 1024), 15, 14.5},
      {"375 x 667 phone", device(platform::Idiom::Phone, 375, 667), 12.5, 17},
      {"414 x 736 phone", device(platform::Idiom::Phone, 414, 736), 12.5, 17},
      {"320 x 568 phone", device(platform::Idiom::Phone, 320, 568), 11, 15},
      {"375 x 812 phone", device(platform::Idiom::Phone, 375, 812), 11, 15},
      {"tablet with a phone's screen", device(platform::Idiom::Pad, 375, 667), 15, 14.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Environment::Scope scope(c.env);
    auto s = qmxTechSetting::create();
    EXPECT_EQ(s->drawTxtSize(), c.drawSize);
    EXPECT_EQ(s->reportTxtSize(), c.reportSize);
    EXPECT_EQ(s->drawTxtFont(), platform::Font::named(g_nsFontName.get(), c.drawSize));
    // With the fixed measurer, a drawing size of 12.5 gives 6.25 x 15.
    EXPECT_EQ(s->chinaTxtSize(), (platform::Size{0.5 * c.drawSize, 1.2 * c.drawSize}));
    EXPECT_EQ(s->numberTxtSize(), (platform::Size{0.5 * c.drawSize, 1.2 * c.drawSize}));
  }
}

TEST_F(qmxTechSettingTest, ADrawingSizeOfZeroUsesTheDefaultFontSize) {
  auto s = qmxTechSetting::create();
  s->setDrawTxtSize(0);
  // The getter returns the 0 as it was set; the fallback applies to the font and the sizes
  // measured with it. Code that needs the real size should ask the font.
  EXPECT_EQ(s->drawTxtSize(), 0);
  EXPECT_EQ(s->drawTxtFont().pointSize(), g_fDefaultFontSize.load());
  EXPECT_EQ(s->englishTxtSize(), (platform::Size{0.5 * g_fDefaultFontSize, 1.2 * g_fDefaultFontSize}));
  // Setting a size again renews the font, so the fallback does not stick.
  s->setDrawTxtSize(20);
  EXPECT_EQ(s->drawTxtFont().pointSize(), 20);
}

TEST_F(qmxTechSettingTest, TheDocumentsCopyOfTheListWinsOverTheBundleCopy) {
  // This copy sits in the bundle's plist folder and is used as long as Documents has no list of
  // that name.
  app.writeBundleFile("plist/qmxCustomSetting.plist", xmlOf(Dictionary{{"RequestTimer", "8"}, {"MenuType", "1"}}));
  auto fromBundle = qmxTechSetting::create();
  EXPECT_EQ(fromBundle->nRequestTimer(), 8);
  EXPECT_EQ(fromBundle->nMenuType(), 1);
  EXPECT_EQ(g_nTime, 8);

  saveInDocuments(Dictionary{{"RequestTimer", "10"}});
  auto fromDocuments = qmxTechSetting::create();
  EXPECT_EQ(fromDocuments->nRequestTimer(), 10);
  // The two lists are not merged. The one in Documents has no MenuType, so the default 0 holds and
  // not the 1 from the bundle.
  EXPECT_EQ(fromDocuments->nMenuType(), 0);
  EXPECT_EQ(g_nTime, 10);
}

TEST_F(qmxTechSettingTest, SavedValuesAreReadWithTheirFixUps) {
  using Check = std::function<void(const qmxTechSetting&)>;
  struct Case {
    const char* why;
    Dictionary saved;
    int gTime;
    Check check;
  };
  // gTime is the global period expected after reading, starting from 7. Only a period above 0 is
  // copied: 10 gives 10, while 0 and -3 leave 7. A list without a usable period copies the
  // object's default 5. Missing, empty and wrongly typed entries keep the default, whereas text
  // without digits is read as 0 and then goes through the same fix-ups as a saved 0.
  const Case cases[] = {
      {"a period of 10", {{"RequestTimer", "10"}}, 10, [](auto& s) { EXPECT_EQ(s.nRequestTimer(), 10); }},
      {"no period but other keys: the default period goes global", {{"MenuType", "2"}}, 5,
       [](auto& s) { EXPECT_EQ(s.nMenuType(), 2); }},
      {"a period of 0 stops ticks but stays out of the global period", {{"RequestTimer", "0"}}, 7,
       [](auto& s) { EXPECT_EQ(s.nRequestTimer(), 0); }},
      {"a negative period", {{"RequestTimer", "-3"}}, 7, [](auto& s) { EXPECT_EQ(s.nRequestTimer(), -3); }},
      {"an empty text keeps the default", {{"RequestTimer", ""}, {"DateMargin", ""}}, 5,
       [](auto& s) {
         EXPECT_EQ(s.nRequestTimer(), 5);
         EXPECT_EQ(s.nDateMargin(), 6);
       }},
      {"keys are found ignoring case", {{"requesttimer", "9"}, {"DATEMARGIN", "12"}}, 9,
       [](auto& s) { EXPECT_EQ(s.nDateMargin(), 12); }},
      {"a date margin of 0 becomes 30", {{"DateMargin", "0"}}, 5, [](auto& s) { EXPECT_EQ(s.nDateMargin(), 30); }},
      {"custom day and minute of 0 become 2 and 3", {{"TechCustomDay", "0"}, {"TechCustomMin", "abc"}}, 5,
       [](auto& s) {
         EXPECT_EQ(s.nTechCustomDay(), 2u);
         EXPECT_EQ(s.nTechCustomMin(), 3u);
       }},
      {"leading integers", {{"TechCustomDay", " 45days"}, {"AutoUseFastServer", "0"}, {"KLineChuQuan", "1"}}, 5,
       [](auto& s) {
         // Leading spaces are skipped and reading stops at the first letter, so " 45days" gives
         // 45.
         EXPECT_EQ(s.nTechCustomDay(), 45u);
         EXPECT_EQ(s.nAutoUseFastServer(), 0);
         EXPECT_EQ(s.nKLineChuQuan(), 1u);
       }},
      {"a negative count is widened with its sign", {{"TechCustomMin", "-1"}}, 5,
       [](auto& s) { EXPECT_EQ(s.nTechCustomMin(), std::numeric_limits<uint64_t>::max()); }},
      {"numbers and booleans of a hand-edited file", {{"DateMargin", 12}, {"AutoTestServer", false}, {"RequestTimer", 3.9}},
       3,
       [](auto& s) {
         EXPECT_EQ(s.nDateMargin(), 12);
         EXPECT_EQ(s.nAutoTestServer(), 0);
         // The fraction is cut off, not rounded: 3.9 becomes 3, and the global period follows.
         EXPECT_EQ(s.nRequestTimer(), 3);
       }},
      {"other kinds are ignored", {{"DateMargin", Array{"1"}}, {"RequestTimer", Dictionary{}}}, 5,
       [](auto& s) { EXPECT_EQ(s.nDateMargin(), 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Set anew for each row, because the row before may have copied its own period here.
    g_nTime = 7;
    saveInDocuments(c.saved);
    auto s = qmxTechSetting::create();
    EXPECT_EQ(g_nTime, c.gTime);
    c.check(*s);
  }
}

TEST_F(qmxTechSettingTest, SavedIndicatorSetsReplaceOrAddByCode) {
  // Numbers are held as text, the form in which SaveData writes the values checked further down.
  const Dictionary rsi{{"kindName", "RSI(%d)"}, {"valueNums", "1"}, {"ayNames", Array{"%d"}}, {"ayParams", Array{"7"}}};
  // Four kinds of entry: a full set that replaces a built-in one, a code with trailing text that
  // is read as 2000, an empty set, and a value that is no dictionary. The last two change nothing.
  saveInDocuments(Dictionary{{"TechParamSetting", Dictionary{
                                                      {"1912", rsi},
                                                      {"2000x", Dictionary{{"valueNums", "2"}}},
                                                      {"1903", Dictionary{}},
                                                      {"1904", "not a set"},
                                                  }}});
  auto s = qmxTechSetting::create();
  const auto& sets = s->techParamSetting();
  // The 21 built-in sets plus the new 2000; 1912 is replaced in place and adds none.
  EXPECT_EQ(sets.size(), 22u);
  EXPECT_EQ(sets.at("1912")->kindName(), "RSI(%d)");
  EXPECT_EQ(sets.at("1912")->valueNums(), 1);
  EXPECT_EQ(sets.at("1912")->ayParams(), std::vector<int>{7});
  EXPECT_EQ(sets.at("2000")->valueNums(), 2);
  EXPECT_EQ(sets.at("1903")->kindName(), "DMI(%d)") << "an empty entry keeps the built-in set";
  EXPECT_EQ(sets.at("1904")->kindName(), "DMA(%d,%d)");
  EXPECT_EQ(sets.at("1918")->kindName(), "BIAS(%d,%d,%d)");
}

TEST_F(qmxTechSettingTest, SavingAndReadingBackKeepsTheValues) {
  auto s = qmxTechSetting::create();
  s->setNAutoUseFastServer(0);
  s->setNRequestTimer(12);
  // Any value would do here that is neither 0 nor 1: the setting is a switch, and the 7 is
  // expected in the file as "1".
  s->setNKLineChuQuan(7);
  s->setNTechCustomDay(40);
  s->setNDateMargin(9);
  // The fixture's phone starts with three lines, so finding five after reading back shows that
  // they came from the file.
  s->setTechParamSettingMAnum(5);
  s->setUpColor(colorWithRGBULong(0x123456));
  ASSERT_TRUE(s->SaveData());

  // Looks at the stored list itself, so a mistake that writing and reading have in common cannot
  // hide behind a matching round trip.
  const std::optional<Dictionary> file = GetDictByListName("qmxCustomSetting");
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["AutoUseFastServer"], Value("0"));
  EXPECT_EQ((*file)["RequestTimer"], Value("12"));
  EXPECT_EQ((*file)["KLineChuQuan"], Value("1"));
  EXPECT_EQ((*file)["TechCustomDay"], Value("40"));
  // Never set in this test: settings still at their default are written as well.
  EXPECT_EQ((*file)["TechCustomMin"], Value("3"));
  EXPECT_FALSE(file->contains("upColor"));
  const Dictionary* sets = (*file)["TechParamSetting"].asDictionary();
  ASSERT_TRUE(sets);
  // All sets are written, not just the one that was changed.
  EXPECT_EQ(sets->size(), 21u);
  EXPECT_FALSE((*sets)["1902"].asDictionary()->contains("kindName")) << "a set without a name leaves it out";

  auto again = qmxTechSetting::create();
  EXPECT_EQ(again->nAutoUseFastServer(), 0);
  EXPECT_EQ(again->nRequestTimer(), 12);
  EXPECT_EQ(again->nKLineChuQuan(), 1u);
  EXPECT_EQ(again->nTechCustomDay(), 40u);
  EXPECT_EQ(again->nDateMargin(), 9);
  EXPECT_EQ(again->getTechParamSettingMAnum(), 5);
  EXPECT_EQ(again->techParamSetting().at("1900")->kindName(), "MA(%d,%d,%d,%d,%d)");
  EXPECT_EQ(again->techParamSetting().at("1902")->kindName(), "");
  EXPECT_EQ(again->techParamSetting().at("1920")->ayParams(), (std::vector<int>{26, 10, 20, 40, 62}));
  EXPECT_EQ(again->upColor(), colorWithRGBULong(0xFF0000)) << "colours are not saved";
}

TEST_F(qmxTechSettingTest, TheNumberOfMALinesIsOneToFive) {
  auto s = qmxTechSetting::create();
  const struct {
    int32_t n;
    const char* title;
    int32_t lines;
  } cases[] = {
      {5, "MA(%d,%d,%d,%d,%d)", 5}, {1, "MA(%d)", 1}, {0, "MA(%d)", 1}, {6, "MA(%d)", 1}, {-2, "MA(%d)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    s->setTechParamSettingMAnum(c.n);
    EXPECT_EQ(s->techParamSetting().at("1900")->kindName(), c.title);
    EXPECT_EQ(s->getTechParamSettingMAnum(), c.lines);
    // The number changes the title and the count, while the five names stay, so going back to more
    // lines needs nothing restored.
    EXPECT_EQ(s->techParamSetting().at("1900")->ayNames().size(), 5u);
  }
  // Without set 1900 the getter answers 3, and the setter does nothing rather than create the set.
  s->setTechParamSetting({});
  EXPECT_EQ(s->getTechParamSettingMAnum(), 3);
  s->setTechParamSettingMAnum(4);
  EXPECT_TRUE(s->techParamSetting().empty());
}

TEST_F(qmxTechSettingTest, LineColoursOutsideTheListAreWhite) {
  auto s = qmxTechSetting::create();
  // 6 is the last index with a colour of its own; 7 and -1 fall outside and give white instead of
  // reading past the list.
  EXPECT_EQ(colorToRGBULong(s->getparamcolor(6)), 0x00E600u);
  EXPECT_EQ(colorToRGBULong(s->getparamcolor(5)), 0xFF8400u);
  EXPECT_EQ(s->getparamcolor(7), Color::whiteColor());
  EXPECT_EQ(s->getparamcolor(-1), Color::whiteColor());
}

TEST_F(qmxTechSettingTest, ListenersHearOfEveryChangeOfTheRefreshPeriodUntilRemoved) {
  auto s = qmxTechSetting::create();
  std::vector<std::pair<int32_t, int32_t>> first, second;
  // Listeners get the new value first and the old one second, so the first change from 5 to 8
  // arrives as {8, 5}.
  const auto token1 = s->addRequestTimerObserver([&](int32_t n, int32_t o) { first.emplace_back(n, o); });
  const auto token2 = s->addRequestTimerObserver([&](int32_t n, int32_t o) { second.emplace_back(n, o); });
  EXPECT_NE(token1, token2);
  // An empty function is not registered, and the token 0 says so.
  EXPECT_EQ(s->addRequestTimerObserver(nullptr), 0u);

  s->setNRequestTimer(8);
  s->setNRequestTimer(8);  // no change, no news
  s->setNRequestTimer(0);
  s->removeRequestTimerObserver(token1);
  s->setNRequestTimer(3);
  EXPECT_EQ(first, (std::vector<std::pair<int32_t, int32_t>>{{8, 5}, {0, 8}}));
  EXPECT_EQ(second, (std::vector<std::pair<int32_t, int32_t>>{{8, 5}, {0, 8}, {3, 0}}));

  saveInDocuments(Dictionary{{"RequestTimer", "20"}});
  // Reading the list goes through the same notice as the setter: 3 becomes 20, and the listener
  // still registered hears {20, 3}.
  s->ReadData();
  EXPECT_EQ(second.back(), (std::pair<int32_t, int32_t>{20, 3})) << "a period read later is announced too";
  EXPECT_EQ(g_nTime, 20);
  s->removeRequestTimerObserver(token2);
  // Removing a token twice has to be harmless.
  s->removeRequestTimerObserver(token2);
  s->setNRequestTimer(1);
  // The four are the changes to 8, 0, 3 and 20; the last one, to 1, came after the removal.
  EXPECT_EQ(second.size(), 4u);
}

TEST_F(qmxTechSettingTest, TheSharedObjectIsMadeOnce) {
  auto a = qmxTechSetting::getInstance();
  ASSERT_TRUE(a);
  EXPECT_EQ(qmxTechSetting::getInstance(), a);
  // The shared object outlives the test that first asks for it, and its sizes come from the device
  // at that moment, so no exact size is expected.
  EXPECT_GT(a->reportTxtSize(), 0);
}

}  // namespace
