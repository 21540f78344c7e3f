// Page item strings and the tab-bar profile: fields by position, page ids, the profile of
// each skin with its settings and defaults, skipped entries and the status keys.
#include "Vantel/bars/QMXTabBarProfile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Vantel/bars/QMXPageInfoItem.h"
#include "tests/Vantel/bars/PageBarFixture.h"

namespace {

using barstest::profileList;
using platform::Dictionary;
using platform::Value;

class QMXTabBarProfileTest : public barstest::PageBarFixture {};

TEST_F(QMXTabBarProfileTest, PageItemStringsAreReadByPosition) {
  // Images that can be loaded are limited to these three names; the rows with missing.png and
  // bg.jpg keep their text but give no image.
  writeImage("home.png", 30, 30);
  writeImage("home_sel.png", 30, 30);
  writeImage("bg.png", 64, 49);
  struct Case {
    const char* why;
    const char* item;
    uint32_t id;
    const char* normal;
    const char* selected;
    const char* name;
    const char* rev1;
    const char* rev2;
    bool normalImage;
    bool background;
  };
  // Fields are cut at the bars: id, normal image, selected image, name and two more. The id is
  // read as hexadecimal with or without 0x, so "10001" gives 0x10001 and "12g4" stops at g with
  // 0x12. "100010001" needs 33 bits and gives 0, as does "zz", yet the other fields are still
  // read. Absent fields come back empty.
  const Case cases[] = {
      {"four fields", "10001|home.png|home_sel.png|Home", 0x10001, "home.png", "home_sel.png", "Home", "", "", true, false},
      {"six fields, png background", "0x10005|||More|x|bg.png", 0x10005, "", "", "More", "x", "bg.png", false, true},
      {"six fields, other background", "0x10005|||More|x|bg.jpg", 0x10005, "", "", "More", "x", "bg.jpg", false, false},
      {"seventh field ignored", "10002|home.png||Quote|||bg.png", 0x10002, "home.png", "", "Quote", "", "", true, false},
      {"unreadable id", "zz|missing.png", 0, "missing.png", "", "", "", "", false, false},
      {"blanks and upper-case prefix", "  0X1f|", 0x1f, "", "", "", "", "", false, false},
      {"digits up to the first other character", "12g4", 0x12, "", "", "", "", "", false, false},
      {"largest id", "ffffffff", 0xffffffff, "", "", "", "", "", false, false},
      {"an id over 32 bits is unreadable", "100010001|home.png", 0, "home.png", "", "", "", "", true, false},
      {"empty id field", "|home.png", 0, "home.png", "", "", "", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto page = QMXPageInfoItem::CreateByString(c.item);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nPageID(), c.id);
    EXPECT_EQ(page->nsImgNormal(), c.normal);
    EXPECT_EQ(page->nsImgSelected(), c.selected);
    EXPECT_EQ(page->nsPageName(), c.name);
    EXPECT_EQ(page->pRev1(), c.rev1);
    EXPECT_EQ(page->pRev2(), c.rev2);
    EXPECT_EQ(page->ImgNormal() != nullptr, c.normalImage);
    EXPECT_EQ(page->ImgSelected() != nullptr, std::string(c.selected) == "home_sel.png");
    // The background comes from the sixth field: the row with bg.png in the seventh gets none.
    EXPECT_EQ(page->ImgBackground() != nullptr, c.background);
    EXPECT_EQ(page->nStatus(), 0);
  }
  // The empty string gives no item at all, while "|home.png" with its empty id still gives one
  // with id 0.
  EXPECT_EQ(QMXPageInfoItem::CreateByString(""), nullptr);
}

TEST_F(QMXTabBarProfileTest, EachSkinReadsItsOwnListWithItsSettings) {
  writeImage("hight.png", 56, 44);
  // Numbers may come as text: " 12" is read as 12 and "x" as 0. The separator colour is red, green
  // and blue in decimal, "255, 0,16" becoming 0xFF0010, while the name colour is a single decimal
  // number, 16711680 being 0xFF0000.
  writeProfile("qmxTabBarProfile",
               profileList({"10001|||Home", "10002|||Quote", "10005|||More"},
                           {{"DrawName", Value(0)},
                            {"MaxDisplay", Value("3")},
                            {"MarginHead", Value(" 12")},
                            {"MarginTail", Value(-4)},
                            {"FixedIconWidth", Value("x")},
                            {"ShowSeperator", Value(1)},
                            {"SeperatorColor", Value("255, 0,16")},
                            {"HightImage", Value("hight.png")},
                            {"DrawNameColorSel", Value("16711680")}}));
  writeProfile("qmxTabBarProfileForWhite",
               profileList({"10001|||首页", "10004|||资讯"}, {{"DrawName", Value(1)}, {"HandleMove", Value(true)}}));
  struct Case {
    int skin;
    size_t pages;
    int drawName, maxDisplay, head, tail, fixed, seperator, handleMove, nameColour, nameColourSel;
    uint64_t seperatorColour;
    bool hight;
  };
  // Skin 2 has no list written, so MaxDisplay and the two name colours keep -1. Skin 1 has a list
  // that leaves these keys out, and then they read as 0, so 0 and -1 tell a missing key from a
  // missing list.
  const Case cases[] = {
      {0, 3, 0, 3, 12, -4, 0, 1, 0, 0, 0xFF0000, 0xFF0010, true},
      {1, 2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, false},
      {2, 0, 0, -1, 0, 0, 0, 0, 0, -1, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    // The skin is a global that selects the list while the profile loads, so it has to be set
    // before loadProfile().
    g_nSkinType = c.skin;
    const auto profile = loadProfile();
    EXPECT_EQ(profile->ayTabBarItem().size(), c.pages);
    EXPECT_EQ(profile->HaveTabBarItem(), c.pages > 0);
    EXPECT_EQ(profile->nDrawName(), c.drawName);
    EXPECT_EQ(profile->nMaxDisplay(), c.maxDisplay);
    EXPECT_EQ(profile->nMarginHead(), c.head);
    EXPECT_EQ(profile->nMarginTail(), c.tail);
    EXPECT_EQ(profile->nFixedIconWidth(), c.fixed);
    EXPECT_EQ(profile->nSeperator(), c.seperator);
    EXPECT_EQ(profile->nHandleMove(), c.handleMove);
    EXPECT_EQ(profile->nDrawNameColor(), c.nameColour);
    EXPECT_EQ(profile->nDrawNameColorSel(), c.nameColourSel);
    EXPECT_EQ(profile->nSeperatorColor(), c.seperatorColour);
    EXPECT_EQ(profile->imgHight() != nullptr, c.hight);
  }
}

TEST_F(QMXTabBarProfileTest, WithoutConfigurationOrListTheDefaultsStand) {
  // MaxDisplay is 4 in all three lists of this test, so a reading of -1 shows that the settings
  // are dropped together with the pages.
  writeProfile("qmxTabBarProfile", profileList({"10001|||Home"}, {{"MaxDisplay", Value(4)}}));
  const auto check = [](const char* why) {
    SCOPED_TRACE(why);
    const auto profile = loadProfile();
    EXPECT_FALSE(profile->HaveTabBarItem());
    EXPECT_EQ(profile->nMaxDisplay(), -1);
    EXPECT_EQ(profile->nDrawNameColor(), -1);
    EXPECT_EQ(profile->nDrawNameColorSel(), -1);
  };
  // The list written above has a page; it is the absent configuration that keeps it from being
  // read. The configuration is made again before the next two lists, so that their results are due
  // to the lists alone.
  QMXCSystermConfig::freeShareClass();
  check("no system configuration");
  QMXCSystermConfig::initShareClass();
  writeProfile("qmxTabBarProfile", profileList({}, {{"MaxDisplay", Value(4)}}));
  check("a list without pages");
  writeProfile("qmxTabBarProfile", Dictionary{{"MaxDisplay", Value(4)}});
  check("a list without the page key");
}

TEST_F(QMXTabBarProfileTest, StatusNumbersAreKeyedByTheEntrysPlaceInTheProfile) {
  // Entry 2 is empty and entry 4 has no item string: both are skipped, the later pages
  // keep the keys of their own places.
  writeProfile("qmxTabBarProfile", profileList({"10001|||A", "", "10003|||C", std::nullopt, "10005|||E"}));
  // Keys count from 1. Were the kept pages numbered anew, C would take tab2 and show 9 instead of
  // the 3 of its own place. The "x" of the last page reads as 0.
  writeStatus({{"tab1", Value(1)}, {"tab2", Value("9")}, {"tab3", Value("3")}, {"tab4", Value(8)}, {"tab5", Value("x")}});
  const auto profile = loadProfile();
  ASSERT_EQ(profile->ayTabBarItem().size(), 3u);
  const auto statuses = [&] {
    std::vector<int32_t> s;
    for (const auto& page : profile->ayTabBarItem()) s.push_back(page->nStatus());
    return s;
  };
  EXPECT_EQ(statuses(), (std::vector<int32_t>{1, 3, 0}));
  // C is second in the kept list but third in the profile; its index counts from 0, so 2 stands
  // for tab3.
  EXPECT_EQ(profile->ayTabBarItem()[1]->nProfileIndex(), 2);

  // tab1 and tab3 are gone now, and their pages must fall back to 0 instead of keeping 1 and 3.
  writeStatus({{"tab2", Value(4)}, {"tab5", Value(2)}});
  profile->ReadTabStatus();
  EXPECT_EQ(statuses(), (std::vector<int32_t>{0, 0, 2})) << "a reread uses the same keys as the load";
}

TEST_F(QMXTabBarProfileTest, AListTheHostSetsTakesItsStatusesByItsOwnPlaces) {
  writeProfile("qmxTabBarProfile", profileList({"10001|||A", "10002|||B", "10003|||C"}));
  const auto profile = loadProfile();
  // The host mixes a page of the profile (its third entry) with pages of its own.
  std::vector<std::shared_ptr<QMXPageInfoItem>> pages{QMXPageInfoItem::CreateByString("20001|||X"),
                                                      profile->ayTabBarItem()[2],
                                                      QMXPageInfoItem::CreateByString("20003|||Z")};
  profile->setAyTabBarItem(pages);
  // X was never in the profile and is first in this list, so it takes tab1 with 5. C stands second
  // here but keeps its entry 3 and takes tab3, as Z does by its third place; the 6 of tab2 goes
  // unused.
  writeStatus({{"tab1", Value(5)}, {"tab2", Value(6)}, {"tab3", Value(7)}});
  profile->ReadTabStatus();
  std::vector<int32_t> statuses;
  for (const auto& page : profile->ayTabBarItem()) statuses.push_back(page->nStatus());
  EXPECT_EQ(statuses, (std::vector<int32_t>{5, 7, 7})) << "own pages by list place, a profile page by its entry";
}

TEST_F(QMXTabBarProfileTest, PagesAreFoundByNameIgnoringCaseAndById) {
  writeProfile("qmxTabBarProfile", profileList({"10001|||Home", "10002|||Quote", "10002|||Quote2", "10004|||资讯"}));
  const auto profile = loadProfile();
  EXPECT_EQ(profile->GetTabItemIndexByName("home"), 0);
  EXPECT_EQ(profile->GetTabItemIndexByName("QUOTE"), 1);
  EXPECT_EQ(profile->GetTabItemIndexByName("资讯"), 3);
  EXPECT_EQ(profile->GetTabItemIndexByName("Trade"), -1);
  EXPECT_EQ(profile->GetTabItemIndexByID(0x10002), 1) << "the first of two with the same id";
  EXPECT_EQ(profile->GetTabItemIndexByID(0x10009), -1);
}

}  // namespace
