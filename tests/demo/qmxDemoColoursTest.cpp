// The demo bundle's colour tables, read through the theme's own loader: every text colour
// is readable on every background it is drawn on (contrast of at least 4.5:1 by the WCAG
// 2.x relative luminance), bar buttons carry their titles on their pictures, a selected
// row stands apart from the plain rows, rises stay red and falls green as this market
// shows them, and the logo's letters and the guide's page dots stand out on what lies
// under them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxColorFontManager.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/widgets/PavoGuideViewController.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/support/DeviceEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::Color;

const std::string kBundle = std::string(QMX_SOURCE_DIR) + "/demo/bundle";

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const Color& c) {
  return 0.2126 * channel(c.redComponent()) + 0.7152 * channel(c.greenComponent()) +
         0.0722 * channel(c.blueComponent());
}

double contrast(const Color& a, const Color& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Against an image, the worst pixel counts; the outer tenth on each side holds edge lines
// and rounded corners that carry no text.
double worstContrast(const Color& text, const platform::Image& image) {
  double worst = 21;
  const int w = image.pixelWidth();
  const int h = image.pixelHeight();
  for (int y = h / 10; y < h - h / 10; ++y)
    for (int x = w / 10; x < w - w / 10; ++x) {
      const auto p = image.pixelAt(x, y);
      worst = std::min(worst, contrast(text, Color(p.r / 255.0, p.g / 255.0, p.b / 255.0)));
    }
  return worst;
}

double contrastOn(const Color& text, const Color& back) {
  return back.isPattern() ? worstContrast(text, *back.patternImage()) : contrast(text, back);
}

std::string rgb(const Color& c) {
  const auto byte = [](double v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
  return byte(c.redComponent()) + "," + byte(c.greenComponent()) + "," + byte(c.blueComponent());
}

// The page names of the drawn page bar, a fixed colour in every skin.
Color pageBarName() { return colorWithRGBULong(QMXUIToolBarView::kNameColour); }

// The colour a picture shows where it lies over `ground`: each pixel over the ground's
// colour (or the pixel of the ground's tiled picture) by its alpha.
Color over(const platform::Image::Pixel& p, const Color& ground, int x, int y) {
  Color under = ground;
  if (ground.isPattern()) {
    const auto& tile = *ground.patternImage();
    const auto q = tile.pixelAt(x % tile.pixelWidth(), y % tile.pixelHeight());
    under = Color(q.r / 255.0, q.g / 255.0, q.b / 255.0);
  }
  const double a = p.a / 255.0;
  return Color(p.r / 255.0 * a + under.redComponent() * (1 - a), p.g / 255.0 * a + under.greenComponent() * (1 - a),
               p.b / 255.0 * a + under.blueComponent() * (1 - a));
}

// The worst contrast of the text over the picture laid on the ground, leaving out the
// outer tenth on each side as worstContrast does, and rows above `fromShare` of the height.
double worstContrastOver(const Color& text, const platform::Image& image, const Color& ground, double fromShare = 0) {
  double worst = 21;
  const int w = image.pixelWidth();
  const int h = image.pixelHeight();
  for (int y = std::max(h / 10, static_cast<int>(h * fromShare)); y < h - h / 10; ++y)
    for (int x = w / 10; x < w - w / 10; ++x)
      worst = std::min(worst, contrast(text, over(image.pixelAt(x, y), ground, x, y)));
  return worst;
}

// The colour of a rise or fall badge: the block colour of the skin when it has one, else
// the price colour itself.
Color upBlock() { return qmxThemeHQTitleUpColor().value_or(qmxThemeHQUpColor()); }
Color downBlock() { return qmxThemeHQTitleDownColor().value_or(qmxThemeHQDownColor()); }
Color white() { return Color::whiteColor(); }

class qmxDemoColoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AppFolders::setHome(home_.path());
    platform::AppFolders::setMainBundle(kBundle);
    g_nsBundlename = "qmx_iphone";
    skin_ = g_nSkinType.load();
    auto manager = qmxColorFontManager::getShareInstance();
    manager->LoadInitData();
    // Without the tables every colour below would be a built-in default.
    ASSERT_TRUE(manager->dictData()) << "black table not read";
    ASSERT_TRUE(manager->dictData1()) << "white table not read";
  }
  void TearDown() override {
    g_nSkinType = skin_;
    qmxColorFontManager::getShareInstance()->LoadInitData();
  }

  testsupport::TempFolder home_;
  int skin_ = 0;
};

struct Pair {
  const char* where;
  std::function<Color()> text;
  std::function<Color()> background;
};

// Every text colour and the background it is drawn on, as the components and the demo's
// screens put them together.
const Pair kPairs[] = {
    // Quote rows (the base view's list of the user's stocks, the quote report grid):
    // names, codes and volumes, prices and changes on plain and selected rows.
    {"quote row name", qmxThemeTextColorNormal, qmxThemeHQReportCellColor},
    {"quote row name", qmxThemeTextColorNormal, qmxThemeHQReportCellColorEx},
    {"quote row name, selected", qmxThemeTextColorNormal, qmxThemeHQTableSelectColor},
    {"quote grid name cell", qmxThemeTextColorLabel, qmxThemeHQReportCellColor},
    {"quote grid name cell", qmxThemeTextColorLabel, qmxThemeHQReportCellColorEx},
    {"quote grid name cell, selected", qmxThemeTextColorLabel, qmxThemeHQTableSelectColor},
    {"quote row code", qmxThemeHQFixTextColor, qmxThemeHQReportCellColor},
    {"quote row code", qmxThemeHQFixTextColor, qmxThemeHQReportCellColorEx},
    {"quote row code, selected", qmxThemeHQFixTextColor, qmxThemeHQTableSelectColor},
    {"rising price", qmxThemeHQUpColor, qmxThemeHQReportCellColor},
    {"rising price", qmxThemeHQUpColor, qmxThemeHQReportCellColorEx},
    {"rising price, selected", qmxThemeHQUpColor, qmxThemeHQTableSelectColor},
    {"falling price", qmxThemeHQDownColor, qmxThemeHQReportCellColor},
    {"falling price", qmxThemeHQDownColor, qmxThemeHQReportCellColorEx},
    {"falling price, selected", qmxThemeHQDownColor, qmxThemeHQTableSelectColor},
    {"unchanged price", qmxThemeHQBalanceColor, qmxThemeHQReportCellColor},
    {"unchanged price", qmxThemeHQBalanceColor, qmxThemeHQReportCellColorEx},
    {"unchanged price, selected", qmxThemeHQBalanceColor, qmxThemeHQTableSelectColor},
    // Badges of the change in the base view's rows.
    {"rise badge", white, upBlock},
    {"fall badge", white, downBlock},
    // Trading grid (holdings, orders): labels and profit on plain and selected rows.
    {"trading grid cell", qmxThemeTextColorLabel, qmxThemeJYReportCellColor},
    {"trading grid cell", qmxThemeTextColorLabel, qmxThemeJYReportCellColorEx},
    {"trading grid cell, selected", qmxThemeTextColorLabel, qmxJYTableSelectColor},
    {"trading grid profit", qmxThemeHQUpColor, qmxThemeJYReportCellColor},
    {"trading grid profit", qmxThemeHQUpColor, qmxThemeJYReportCellColorEx},
    {"trading grid profit, selected", qmxThemeHQUpColor, qmxJYTableSelectColor},
    {"trading grid loss", qmxThemeHQDownColor, qmxThemeJYReportCellColor},
    {"trading grid loss", qmxThemeHQDownColor, qmxThemeJYReportCellColorEx},
    {"trading grid loss, selected", qmxThemeHQDownColor, qmxJYTableSelectColor},
    // Column titles of the grids.
    {"quote grid column titles", qmxThemeHQFixTextColor, qmxThemeHQTitleBackColor},
    {"trading grid column titles", qmxThemeTextColorLabel, qmxThemeJYTitleBackColor},
    // Section bands and segments (column titles of the base view, segment views).
    {"section band", qmxThemeTextColorForSection, qmxThemeBackgroundColorSection},
    {"selected segment", qmxThemeTextColorForSectionSel, qmxThemeBackgroundColorSectionSel},
    {"selected segment on a plain band", qmxThemeTextColorForSectionSel, qmxThemeBackgroundColorSection},
    {"multi-page scroller card", qmxThemeTextColorLabel, qmxThemeBackgroundColorSectionSel},
    // Bars: title bars draw white titles; the page bar its items and the chosen one; the
    // button strip of the trading screens; the tag strip its tags and the chosen one.
    {"title bar", white, qmxThemeBackgroundColorTitle},
    {"page bar item", pageBarName, qmxThemeBackgroundColorToolBar},
    {"page bar chosen item", qmxThemeTextColorButtonSel, qmxThemeBackgroundColorToolBar},
    {"button strip", qmxThemeTextColorButton, qmxThemeJYToolbarBgColor},
    {"tag strip", qmxThemeTextColorTag, qmxThemeBackgroundColorTagView},
    {"tag strip chosen tag", qmxThemeTextColorTagSel, qmxThemeBackgroundColorTagView},
    // Screens, forms and panels.
    {"labels on a screen (forms, keyboard, pickers, drop lists)", qmxThemeTextColorLabel, qmxThemeBackgroundColor},
    {"tab view form", qmxThemeTextColorNormal, qmxThemeBackgroundColor},
    {"menu list, icon grid", qmxThemeTextColorLabel, qmxThemeBackgroundColorJY},
    {"icon grid buttons", qmxThemeTextColorButton, qmxThemeBackgroundColorJY},
    {"menu list, quote kind", qmxThemeHQFixTextColor, qmxThemeBackgroundColorHQ},
    {"order form", qmxThemeTextColorLabel, qmxThemeBackgroundColorTableJY},
    {"text field", qmxThemeTextColorEditor, qmxThemeBackgroundColorEditor},
};

constexpr double kReadable = 4.5;
// The selected row against each plain row beside it.
constexpr double kSelectionApart = 1.3;

const int kSkins[] = {0, 1};

TEST_F(qmxDemoColoursTest, EveryTextIsReadableOnItsBackground) {
  for (int skin : kSkins) {
    g_nSkinType = skin;
    for (const Pair& p : kPairs) {
      const Color text = p.text();
      const Color back = p.background();
      EXPECT_GE(contrastOn(text, back), kReadable)
          << "skin " << skin << ", " << p.where << ": " << rgb(text) << " on "
          << (back.isPattern() ? "its tiled image" : rgb(back));
    }
  }
}

TEST_F(qmxDemoColoursTest, SelectedRowStandsApartFromPlainRows) {
  struct Rows {
    const char* grid;
    std::function<Color()> selected;
    std::function<Color()> plain;
  };
  const Rows cases[] = {
      {"quote", qmxThemeHQTableSelectColor, qmxThemeHQReportCellColor},
      {"quote", qmxThemeHQTableSelectColor, qmxThemeHQReportCellColorEx},
      {"trading", qmxJYTableSelectColor, qmxThemeJYReportCellColor},
      {"trading", qmxJYTableSelectColor, qmxThemeJYReportCellColorEx},
  };
  for (int skin : kSkins) {
    g_nSkinType = skin;
    for (const Rows& r : cases) {
      EXPECT_GE(contrast(r.selected(), r.plain()), kSelectionApart)
          << "skin " << skin << ", " << r.grid << ": " << rgb(r.selected()) << " against " << rgb(r.plain());
    }
  }
}

TEST_F(qmxDemoColoursTest, RisesStayRedAndFallsGreen) {
  const auto reddish = [](const Color& c) {
    return c.redComponent() > 1.5 * c.greenComponent() && c.redComponent() > 1.5 * c.blueComponent();
  };
  const auto greenish = [](const Color& c) {
    return c.greenComponent() > 1.5 * c.redComponent() && c.greenComponent() > c.blueComponent();
  };
  for (int skin : kSkins) {
    g_nSkinType = skin;
    for (const Color& up : {qmxThemeHQUpColor(), upBlock()}) EXPECT_TRUE(reddish(up)) << "skin " << skin << ": " << rgb(up);
    for (const Color& down : {qmxThemeHQDownColor(), downBlock()})
      EXPECT_TRUE(greenish(down)) << "skin " << skin << ": " << rgb(down);
  }
}

// Buttons of the bars carry their titles on pictures that lie over a ground: the title
// bar's settings button writes the platform's white on its picture over the title band,
// and a trade row writes the skin's button colour on the same picture over the screen.
TEST_F(qmxDemoColoursTest, BarButtonPicturesCarryTheirTitlesOnTheirGround) {
  struct Case {
    const char* button;
    const char* image;
    std::function<Color()> title;
    std::function<Color()> ground;
  };
  const Case cases[] = {
      {"title bar settings button", "QMXTabButtonBg.png", white, qmxThemeBackgroundColorTitle},
      {"trade row button", "QMXTabButtonBg.png", qmxThemeTextColorButton, qmxThemeBackgroundColor},
  };
  for (int skin : kSkins) {
    g_nSkinType = skin;
    for (const Case& c : cases) {
      const auto image = imageQmxNamed(c.image);
      ASSERT_TRUE(image) << c.image;
      EXPECT_GE(worstContrastOver(c.title(), *image, c.ground()), kReadable)
          << "skin " << skin << ", " << c.button << ": " << rgb(c.title());
    }
  }
}

// The self-drawn tab bar writes its page names in the profile's colours over its
// background picture; the selected name along the foot of the highlight laid on it. The
// demo's page bar writes the same colours, the selected name over its checked slot.
TEST_F(qmxDemoColoursTest, TabBarNamesAreReadableOnTheBar) {
  // Profiles load only beside a system configuration: the demo's own, made here.
  const bool hadConfig = g_pSystermConfig != nullptr;
  QMXCSystermConfig::initShareClass();
  ASSERT_TRUE(g_pSystermConfig);
  int drawnSkins = 0;
  for (int skin : kSkins) {
    g_nSkinType = skin;
    QMXTabBarProfile profile;
    profile.LoadTabBarItem();
    ASSERT_TRUE(profile.HaveTabBarItem()) << "skin " << skin;
    if (profile.nDrawName() == 0) continue;
    ++drawnSkins;
    const auto back = imageQmxNamed("QMXTabBarBG.png");
    ASSERT_TRUE(back) << "skin " << skin;
    const Color bar = Color::pattern(back);
    const std::pair<const char*, int> names[] = {{"name", profile.nDrawNameColor()},
                                                 {"selected name", profile.nDrawNameColorSel()}};
    for (const auto& [which, rgbNumber] : names) {
      ASSERT_GT(rgbNumber, 0) << "skin " << skin << ", " << which;
      const Color ink = colorWithRGBULong(static_cast<uint64_t>(rgbNumber));
      EXPECT_GE(worstContrast(ink, *back), kReadable) << "skin " << skin << ", " << which << ": " << rgb(ink);
      if (const auto& high = profile.imgHight()) {
        EXPECT_GE(worstContrastOver(ink, *high, bar, 0.5), kReadable)
            << "skin " << skin << ", " << which << " on the highlight: " << rgb(ink);
      }
      const auto slot = imageQmxNamed("qmx_footbarselectbg.png");
      ASSERT_TRUE(slot) << "skin " << skin;
      EXPECT_GE(worstContrastOver(ink, *slot, bar, 0.5), kReadable)
          << "skin " << skin << ", " << which << " on the page bar's checked slot: " << rgb(ink);
    }
  }
  EXPECT_GT(drawnSkins, 0) << "no skin draws its names: nothing was checked";
  if (!hadConfig) QMXCSystermConfig::freeShareClass();
}

// The guide lays its page dots over the pages, grey and the current one black: both show
// against the page under them on every page, on phones and a tablet.
TEST_F(qmxDemoColoursTest, GuideDotsShowOnEveryPage) {
  constexpr double kMarkApart = 3.0;
  struct Device {
    const char* name;
    platform::Environment environment;
  };
  platform::Environment tall;
  tall.screenSize = {320, 568};
  tall.screenScale = 2;
  platform::Environment small;
  small.screenSize = {320, 480};
  const Device devices[] = {{"phone", small}, {"tall phone", tall}, {"tablet", testsupport::device(true)}};
  for (const Device& d : devices) {
    platform::Environment::Scope scope(d.environment);
    auto guide = PavoGuideViewController::initWithNibName();
    const auto& dots = *guide->pagecontroll();
    const double width = guide->pageScroll()->frame().width();
    for (int64_t page = 0; page < dots.numberOfPages(); ++page) {
      SCOPED_TRACE(std::string(d.name) + ", page " + std::to_string(page + 1));
      ASSERT_TRUE(guide->pageScroll()->viewWithTag(PavoGuideViewController::kPageTagBase + page));
      guide->pageScroll()->setContentOffset({width * static_cast<double>(page), 0});
      guide->scrollViewDidEndDecelerating(*guide->pageScroll());
      const auto picture = platform::renderToImage(*guide->view(), 1);
      ASSERT_TRUE(picture);
      for (int64_t dot = 0; dot < dots.numberOfPages(); ++dot) {
        const Color ink = dot == page ? dots.currentPageIndicatorTintColor().value_or(Color::whiteColor())
                                      : dots.pageIndicatorTintColor().value_or(Color::whiteColor());
        const platform::Rect r = dots.convertRectTo(dots.rectForPage(dot), guide->view().get());
        // The page around the dot: a ring clear of it and of its neighbours.
        double worst = 21;
        for (int k = 0; k < 16; ++k) {
          const double a = k * M_PI / 8;
          const auto p = picture->pixelAt(static_cast<int>(r.midX() + 6 * std::cos(a)),
                                          static_cast<int>(r.midY() + 6 * std::sin(a)));
          worst = std::min(worst, contrast(ink, Color(p.r / 255.0, p.g / 255.0, p.b / 255.0)));
        }
        EXPECT_GE(worst, kMarkApart) << "dot " << dot + 1 << (dot == page ? " (current)" : "");
      }
    }
  }
}

// The message box sets its own title colours on the bundle's button images: light grey
// on the confirming button, black on the cancelling one.
TEST_F(qmxDemoColoursTest, MessageBoxButtonsCarryTheirTitles) {
  struct Case {
    const char* image;
    Color title;
  };
  const Case cases[] = {
      {"qmxButtonRed.png", Color(218 / 255.0, 218 / 255.0, 218 / 255.0)},
      {"qmxDialogCancel.png", Color::black()},
  };
  for (int skin : kSkins) {
    g_nSkinType = skin;
    for (const Case& c : cases) {
      const auto image = imageQmxNamed(c.image);
      ASSERT_TRUE(image) << c.image;
      EXPECT_GE(worstContrast(c.title, *image), kReadable) << "skin " << skin << ", " << c.image;
    }
  }
}

// The logo heads the title bar, the page bar and the tab bar of both skins from one
// picture, so its letters must stand out from the dark bars and the light ones alike. They
// are a bold logotype: the 3:1 of large text and marks, not the 4.5:1 of running text.
TEST_F(qmxDemoColoursTest, LogoLettersStandOutOnEveryBarItHeads) {
  constexpr double kMarkApart = 3.0;
  for (int skin : kSkins) {
    g_nSkinType = skin;
    const auto tabBarBack = imageQmxNamed("QMXTabBarBG.png");
    ASSERT_TRUE(tabBarBack);
    const std::pair<const char*, std::function<double(const Color&)>> bars[] = {
        {"title bar", [](const Color& ink) { return contrastOn(ink, qmxThemeBackgroundColorTitle()); }},
        {"page bar", [](const Color& ink) { return contrastOn(ink, qmxThemeBackgroundColorToolBar()); }},
        {"tab bar", [&](const Color& ink) { return worstContrast(ink, *tabBarBack); }},
    };
    for (const char* name : {"QMXLogo.png", "QMXLogo+1.png"}) {
      const auto logo = imageQmxNamed(name);
      ASSERT_TRUE(logo) << name;
      // The letters lie between the round mark (up to x 26) and the badge (from x 58);
      // their solid pixels carry the letters' colour, the rest only its edges.
      std::set<std::tuple<int, int, int>> inks;
      const int scale = static_cast<int>(logo->scale());
      for (int y = 0; y < logo->pixelHeight(); ++y)
        for (int x = 28 * scale; x < 56 * scale; ++x)
          if (const auto p = logo->pixelAt(x, y); p.a == 255) inks.insert({p.r, p.g, p.b});
      ASSERT_FALSE(inks.empty()) << name << ": no letters drawn";
      for (const auto& [r, g, b] : inks) {
        const Color ink(r / 255.0, g / 255.0, b / 255.0);
        for (const auto& [where, apart] : bars)
          EXPECT_GE(apart(ink), kMarkApart) << "skin " << skin << ", " << name << " on the " << where << ": " << rgb(ink);
      }
    }
  }
}

// The measure itself, on the reference values of the WCAG text.
TEST(qmxDemoContrastTest, MeasuresAsTheGuidelinesDo) {
  EXPECT_NEAR(contrast(Color::whiteColor(), Color::black()), 21.0, 1e-9);
  EXPECT_NEAR(contrast(Color::black(), Color::black()), 1.0, 1e-9);
  // #767676 on white is the darkest grey known to pass 4.5:1 only just.
  const Color grey(118 / 255.0, 118 / 255.0, 118 / 255.0);
  EXPECT_NEAR(contrast(grey, Color::whiteColor()), 4.54, 0.01);
  EXPECT_NEAR(contrast(Color::whiteColor(), Color(0, 1, 0)), 1.37, 0.01);
}

}  // namespace
