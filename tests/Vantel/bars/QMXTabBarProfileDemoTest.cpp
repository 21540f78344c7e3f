// The demo bundle's tab-bar profiles: both skins' lists read as profiles (icon-only for the
// black skin, drawn names and separators for the white one), and every image they and the
// bars name is in the bundle, the status variants of the news page included.
#include <gtest/gtest.h>

#include <string>

#include "Vantel/bars/QMXPageInfoItem.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"

namespace {

const std::string kBundle = std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmx_iphone.bundle";

bool drawn(const std::string& name) {
  if (name.empty()) return true;
  return platform::FileUtil::exists(kBundle + "/image/" + name.substr(0, name.rfind('.')) + "@2x.png");
}

TEST(QMXTabBarProfileDemoTest, BothSkinsProfilesNameOnlyImagesTheBundleHas) {
  const struct {
    std::string_view list;
    int drawName;
    int seperator;
  } cases[] = {{QMXTabBarProfile::kBlackListName, 0, 0}, {QMXTabBarProfile::kWhiteListName, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const auto list = platform::PropertyList::dictionaryFromFile(kBundle + "/plist/" + std::string(c.list) + ".plist");
    // ASSERT ends the test here, since the lines below dereference the list.
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)["DrawName"].intValue(), c.drawName);
    EXPECT_EQ((*list)["ShowSeperator"].intValue(), c.seperator);
    EXPECT_TRUE(drawn(*(*list)["HightImage"].asString()));
    const platform::Array* pages = (*list)["qmxToolbar"].asArray();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->size(), 5u);
    // Noted during the loop and checked after it, so the page may stand at whichever of the five
    // places.
    bool more = false;
    for (const auto& entry : *pages) {
      const auto page = QMXPageInfoItem::CreateByString(*(*entry.asDictionary())["qmxToolbarItem"].asString());
      ASSERT_NE(page, nullptr);
      SCOPED_TRACE(page->nsPageName());
      EXPECT_FALSE(page->nsPageName().empty());
      EXPECT_TRUE(drawn(page->nsImgNormal()));
      EXPECT_TRUE(drawn(page->nsImgSelected()));
      if (page->nPageID() == QMXUIToolBarView::kMorePageID) more = true;
      if (page->nPageID() == 0x10004) {
        for (int status = 1; status <= 3; ++status) {
          // drawn() cuts at the last dot, so .png is added to give it an extension to cut.
          EXPECT_TRUE(drawn(QMXUIToolBarView::StatusImageName(page->nsImgNormal(), status) + ".png")) << status;
          // With .png appended the name is never empty, and drawn() would not let a blank field
          // pass by itself; the blank is skipped here.
          if (!page->nsImgSelected().empty()) {
            EXPECT_TRUE(drawn(QMXUIToolBarView::StatusImageName(page->nsImgSelected(), status) + ".png")) << status;
          }
        }
      }
    }
    EXPECT_TRUE(more);
  }
  for (const char* name : {"QMXTabBarBG.png", "QMXTabBarBG_1.png", "qmx_footbarselectbg.png",
                           "qmx_footbarselectbg_1.png"})
    EXPECT_TRUE(drawn(name)) << name;
}

}  // namespace
