// A skin change leaves nothing of the skin before it on the bottom page bar: a bar that
// follows the theme notification draws exactly what a bar made in the new skin draws, its
// buttons at rest and held, on phones and tablets, from black to white and back.
#include "Vantel/bars/QMXUIToolBarView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Vantel/forms/qmxUISwitch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/Vantel/bars/PageBarFixture.h"

namespace {

using barstest::profileList;
using platform::Dictionary;
using platform::Rect;
using platform::Value;

// Where two pictures first differ, or nothing when they are the same.
std::optional<std::string> firstDifference(const platform::Image& a, const platform::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return "sizes differ";
  for (int y = 0; y < a.pixelHeight(); ++y)
    for (int x = 0; x < a.pixelWidth(); ++x) {
      const auto p = a.pixelAt(x, y);
      const auto q = b.pixelAt(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a)
        return platform::format("pixel %d,%d: %d,%d,%d,%d after the change, %d,%d,%d,%d fresh",
                                {x, y, p.r, p.g, p.b, p.a, q.r, q.g, q.b, q.a});
    }
  return std::nullopt;
}

class QMXUIToolBarViewSkinChangeTest : public barstest::PageBarFixture {
 protected:
  void SetUp() override {
    PageBarFixture::SetUp();
    // Every picture the bar shows has a variant for the white skin, in a grey of its own,
    // and the page icons are of another size there.
    struct Picture {
      const char* name;
      double width, height;
    };
    const Picture pictures[] = {{"QMXTabBarBG.png", 8, 64},   {"qmx_footbarselectbg.png", 64, 49},
                                {"QMXLogo.png", 60, 40},      {"home.png", 40, 40},
                                {"home_sel.png", 40, 40},     {"quote.png", 40, 40},
                                {"quote_sel.png", 40, 40},    {"more.png", 40, 40},
                                {"more_sel.png", 40, 40}};
    for (const Picture& p : pictures) {
      const std::string name = p.name;
      writeImage(name, p.width, p.height, 0.2);
      writeImage(name.substr(0, name.rfind('.')) + "_1.png", p.width * 0.75, p.height * 0.75, 0.7);
    }
    // Black: icon-only, three pages with selected icons. White: names, separators, two pages.
    writeProfile("qmxTabBarProfile", profileList({"10001|home.png|home_sel.png|Home",
                                                  "10002|quote.png|quote_sel.png|Quote",
                                                  "10005|more.png|more_sel.png|More"}));
    writeProfile("qmxTabBarProfileForWhite",
                 profileList({"10001|home.png||首页", "10002|quote.png||行情"},
                             {{"DrawName", Value(1)}, {"ShowSeperator", Value(1)}, {"SeperatorColor", Value("0,0,255")}}));
    g_pSystermConfig->setNDefaultIndex(1);
  }

  std::shared_ptr<QMXUIToolBarView> makeBar(const Rect& frame) {
    g_pQMXTabBarProfile.reset();
    auto bar = platform::View::create<QMXUIToolBarView>();
    window->addSubview(bar);
    bar->setFrame(frame);
    return bar;
  }
};

TEST_F(QMXUIToolBarViewSkinChangeTest, AChangedBarDrawsWhatAFreshBarOfTheNewSkinDraws) {
  struct Case {
    const char* why;
    bool pad;
    int from, to;
    bool blackLogo;  // else only the white skin has a logo
  };
  const Case kCases[] = {
      {"phone, black to white", false, 0, 1, true},
      {"phone, white to black", false, 1, 0, true},
      {"tablet, black to white", true, 0, 1, true},
      {"tablet, white to black", true, 1, 0, true},
      {"tablet, white to a black skin without a logo", true, 1, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    if (!c.blackLogo) std::filesystem::remove(app.bundlePath() + "/image/QMXLogo@2x.png");
    platform::Environment::Scope device(testsupport::device(c.pad));
    const Rect frame = c.pad ? Rect(0, 0, 768, 56) : Rect(0, 0, 320, 49);
    g_nSkinType = c.from;
    const auto changed = makeBar(frame);
    g_nSkinType = c.to;
    platform::NotificationCenter::defaultCenter().post(std::string(QMXUIToolBarView::kChangeTheme));
    const auto fresh = makeBar(frame);
    EXPECT_EQ(changed->shownCount(), fresh->shownCount());
    EXPECT_EQ(changed->nSelected(), fresh->nSelected());
    for (const bool held : {false, true}) {
      SCOPED_TRACE(held ? "first page held" : "at rest");
      for (const auto& bar : {changed, fresh}) bar->buttonAt(0)->setHighlighted(held);
      const auto after = platform::renderToImage(*changed, 2);
      const auto expected = platform::renderToImage(*fresh, 2);
      ASSERT_TRUE(after && expected);
      EXPECT_EQ(firstDifference(*after, *expected), std::nullopt);
    }
    changed->removeFromSuperview();
    fresh->removeFromSuperview();
  }
}

}  // namespace
