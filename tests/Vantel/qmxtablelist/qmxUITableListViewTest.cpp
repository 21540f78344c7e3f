/*
 * Drives the menu list view through real taps and compares what its table shows with what its
 * delegate is told. Menus are loaded from list files, dictionaries or market outlines into a tree
 * of nodes, whose top level becomes the section headers and whose open descendants become the
 * rows. A tap on a tablet opens or closes a node with children in place, while on a phone it goes
 * to the delegate. The delegate writes each call into a log, so the tests check the order of calls
 * as well as their content. The device is chosen before a view is made and the table is laid out
 * before it is read.
 */
#include "Vantel/qmxtablelist/qmxUITableListView.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/qmxtablelist/qmxUITableListCellView.h"
#include "Vantel/qmxtablelist/qmxUITableListSectionView.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "tests/Vantel/qmxtablelist/MenuFixture.h"

namespace {

using platform::Array;
using platform::Dictionary;
using platform::IndexPath;
using platform::Rect;
using Log = std::vector<std::string>;
using Node = std::shared_ptr<qmxUITableListInfo>;

// Writes down every call of the menu list view.
class MenuOwner : public qmxUITableListViewDelegate {
 public:
  Log log;
  // Stands in for an optional delegate method: the view asks implementsDealWithMenu and takes
  // another path when the answer is false.
  bool dealsWithMenu = false;
  // The answer to the message type call. True means the choice is dealt with, so the view marks
  // the node and skips the didSelectCell call.
  bool handles = false;
  std::function<void()> onSection;

  bool implementsDealWithMenu() const override { return dealsWithMenu; }
  void DealWithMenu(int64_t msgType, const std::string& param, const std::optional<std::vector<std::string>>& row) override {
    // A row is joined back into its text form and a missing one reads "none", so a failed lookup
    // is logged as "deal:0::none".
    log.push_back(platform::format("deal:%d:%@:%@", msgType, param, row ? platform::join(*row, "|") : "none"));
  }
  bool qmxUITableListView_withMsgType(qmxUITableListView&, int64_t msgType,
                                      const std::optional<std::string>& value) override {
    log.push_back(platform::format("msgtype:%d:%@", msgType, value.value_or("none")));
    return handles;
  }
  void qmxUITableListView_didSelectCell(qmxUITableListView&, const Node& node) override {
    log.push_back("cell:" + (node ? node->cellTitle() : std::string("none")));
  }
  void qmxUITableListView_didSelectSection(qmxUITableListView&, const Node& node) override {
    log.push_back("section:" + (node ? node->cellTitle() : std::string("none")));
    // Runs after the entry is logged, since the callback may drop the view that is making this
    // call.
    if (onSection) onSection();
  }
};

// The first level has three visible entries and one comment. Only 行情 goes two levels down, through
// quotelist to hslist, and 资讯 has no child list, which makes it a section that acts like a leaf.
Dictionary menuFile(const char* tableproperty = "SectionHeight=50|CellHeight=40|bordercolor=255,0,0|IconRect=,,26,26|"
                                                "RightRect=,,12,12") {
  Dictionary file{
      {"main", menutest::texts({"quote|行情|1001|quotelist", "trade|交易|1002|tradelist", "news|资讯|1003", ";注释"})},
      {"quotelist", menutest::texts({"hs|沪深|1101|hslist", "hk|港股|1102"})},
      {"hslist", menutest::texts({"sha|上证A股|1111"})},
      {"tradelist", menutest::texts({"buy|买入|1201", "sell|卖出|1202"})},
  };
  // A null pointer leaves the key out altogether, which is a different case from a table property
  // that lacks some of its values.
  if (tableproperty) file.set("tableproperty", tableproperty);
  return file;
}

// A null image leaves the identifier out, while "" sets an empty one; the hiding test relies on
// the difference.
Dictionary menuDict(const char* image, const char* data, bool expanded, Array children = {}) {
  Dictionary dict{{"Show", "1"}, {"Expanded", expanded ? "1" : "0"}, {"MenuData", data}};
  if (image) dict.set("Image", image);
  if (!children.empty()) dict.set("children", children);
  return dict;
}

// The tree is in "tradelist" and the titles, message types and parameters are in "system", joined
// through Image. The order of the "system" rows does not matter: 10 stands before 2 in both lists,
// but after 12 only because the lookup is by identifier.
Dictionary marketFile() {
  return Dictionary{
      {"tradelist",
       Array{Dictionary{{"Image", "1"},
                        {"Show", "1"},
                        {"Expanded", "1"},
                        {"children", Array{Dictionary{{"Image", "11"}, {"Show", "1"}, {"Level", "1"}},
                                           Dictionary{{"Image", "12"}, {"Show", "1"}, {"Level", "1"}}}}},
             Dictionary{{"Image", "10"}, {"Show", "1"}},
             Dictionary{{"Image", "2"}, {"Show", "1"}}}},
      {"system", menutest::texts({"1|沪深|2001|hs", "11|上证A股|2011|sha", "12|深证A股|2012|sza", "10|场内基金|2010",
                                  "2|港股|2002|hk"})},
  };
}

class qmxUITableListViewTest : public menutest::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    useSkin(0);
  }

  std::shared_ptr<qmxUITableListView> makeView(bool pad) {
    // The device has to be set first, because the frame is read from the current screen bounds and
    // the view starts with bExpandALL true on a tablet and false on a phone.
    useDevice(pad);
    auto view = qmxUITableListView::initWithFrame(platform::Environment::current().screenBounds());
    view->setQmxdelegate(owner);
    // Kept in the fixture so that the view stays on screen for the taps. A second makeView in the
    // same test replaces the window.
    window = show(view);
    return view;
  }

  // The header titles and, below each, its rows' titles (indented by two blanks), as the
  // table shows them.
  static Log shown(qmxUITableListView& view) {
    auto& table = *view.tableview();
    // Headers and cells are asked for below, so pending layout is finished first.
    table.layoutIfNeeded();
    Log lines;
    for (int64_t s = 0; s < table.numberOfSections(); ++s) {
      auto header = std::dynamic_pointer_cast<qmxUITableListSectionView>(table.headerViewForSection(s));
      lines.push_back(header ? header->cellview()->titleLabel()->text() : "(no header)");
      for (int64_t r = 0; r < table.numberOfRowsInSection(s); ++r) {
        auto cell = std::dynamic_pointer_cast<qmxUITableListCellView>(table.cellForRowAtIndexPath(IndexPath{s, r}));
        lines.push_back("  " + (cell ? cell->titleLabel()->text() : std::string("(no cell)")));
      }
    }
    return lines;
  }
  // ASSERT needs a void function and leaves only this helper: after a missing header the calling
  // test goes on, with a recorded failure.
  void tapHeader(qmxUITableListView& view, int64_t section) {
    view.tableview()->layoutIfNeeded();
    auto header = view.tableview()->headerViewForSection(section);
    ASSERT_NE(header, nullptr) << section;
    tapView(*header);
  }
  // The row counts all visible rows of the section, nested ones included. Once 沪深 is open, row 1
  // of section 0 is 上证A股 and no longer 港股.
  void tapRow(qmxUITableListView& view, int64_t section, int64_t row) {
    view.tableview()->layoutIfNeeded();
    auto cell = view.tableview()->cellForRowAtIndexPath(IndexPath{section, row});
    ASSERT_NE(cell, nullptr) << section << "," << row;
    tapView(*cell);
  }
  // Walks the whole tree, closed branches included, so a mark that the table doesn't show is found
  // too.
  static std::vector<std::string> selected(const qmxUITableListView& view) {
    std::vector<std::string> titles;
    std::function<void(const Node&)> walk = [&](const Node& node) {
      if (node->bSelected()) titles.push_back(node->cellTitle());
      for (const auto& child : node->cellayChild()) walk(child);
    };
    for (const auto& section : view.aylist()) walk(section);
    return titles;
  }
  std::string logText() const {
    return platform::FileUtil::readTextFile(app.home() + "/qmxLog/qmxLog.file", 1 << 20).value_or("");
  }

  // The fixture holds the delegate; the view does not keep it alive, as the last test shows by
  // resetting this pointer.
  std::shared_ptr<MenuOwner> owner = std::make_shared<MenuOwner>();
  std::shared_ptr<platform::Window> window;
};

TEST_F(qmxUITableListViewTest, SectionsComeFromAMenuListFileWithItsTableProperty) {
  writeBundleList("qmxMenuTest", menuFile());
  auto view = makeView(false);
  view->setPlistfile("qmxMenuTest", "main");
  EXPECT_EQ(shown(*view), (Log{"行情", "交易", "资讯"}));
  ASSERT_TRUE(view->tableproperty());
  // Section 1 starts below one closed section of SectionHeight 50, hence y = 50. The width is the
  // 320 of the screen less 10 on either side.
  EXPECT_EQ(view->tableview()->rectForHeaderInSection(1), Rect(0, 50, 300, 50));
  EXPECT_EQ(view->sectionheight(), 50);
  // Three closed sections of 50 each; the comment entry adds nothing.
  EXPECT_EQ(view->getShowMaxHeight(), 150);
  EXPECT_EQ(view->tableview()->layer().borderColor(), colorWithQmxRGBStr("255,0,0"));

  // Hidden identifiers of list files compare in any case and count at the next load.
  view->setAyHiddenList({"TRADE", ""});
  // Setting the hidden list does not touch the sections already loaded.
  EXPECT_EQ(shown(*view).size(), 3u);
  view->setPlistfile("qmxMenuTest", "main");
  EXPECT_EQ(shown(*view), (Log{"行情", "资讯"}));
  EXPECT_TRUE(view->menuShouldHidden("Trade"));
  EXPECT_FALSE(view->menuShouldHidden("")) << "the empty identifier is never hidden";

  // A file that can't be found empties the menu, so no sections of the earlier file are left
  // behind.
  view->setPlistfile("qmxNoSuchMenu", "main");
  EXPECT_TRUE(shown(*view).empty());
  EXPECT_EQ(view->getShowMaxHeight(), 0);
  EXPECT_TRUE(view->tableproperty()) << "a missing file leaves the table property";
}

TEST_F(qmxUITableListViewTest, CellsKeepTheirDefaultsOnlyWithoutATableProperty) {
  writeImage("QMXTableArrorRight.png", 6, 6);
  struct Case {
    const char* why;
    const char* tableproperty;
    bool arrow;
    double headerHeight;
  };
  // Without a table property the cell keeps its own arrow, but once there is one, a missing
  // RightRect means no arrow. Heights of 0 or less fall back to 44, and the key is accepted in
  // lower case as well.
  const Case cases[] = {
      {"no table property: icon and arrow rects of the cell", nullptr, true, 44},
      {"a table property without rects", "SectionHeight=0|CellHeight=-1", false, 44},
      {"a table property with rects", "sectionheight=60|RightRect=,,12,12", true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The distance from the start of the array is the case's index, so every case gets a file of
    // its own: qmxMenu0, qmxMenu1, qmxMenu2.
    writeBundleList("qmxMenu" + std::to_string(&c - cases), menuFile(c.tableproperty));
    auto view = makeView(false);
    view->setPlistfile("qmxMenu" + std::to_string(&c - cases), "main");
    view->tableview()->layoutIfNeeded();
    auto header = std::dynamic_pointer_cast<qmxUITableListSectionView>(view->tableview()->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    const auto& arrow = header->cellview()->rightimageview();
    // A missing arrow view and a hidden one both count as no arrow.
    EXPECT_EQ(arrow && !arrow->isHidden(), c.arrow);
    EXPECT_EQ(view->tableview()->rectForHeaderInSection(0).height(), c.headerHeight);
  }
}

TEST_F(qmxUITableListViewTest, TabletOpensSectionsAndRowsInPlace) {
  writeBundleList("qmxMenuTest", menuFile());
  auto view = makeView(true);
  EXPECT_TRUE(view->bExpandALL());
  view->setPlistfile("qmxMenuTest", "main");

  tapHeader(*view, 0);
  EXPECT_EQ(shown(*view), (Log{"行情", "  沪深", "  港股", "交易", "资讯"}));
  EXPECT_EQ(view->nsSelectedTitle(), "行情");
  tapRow(*view, 0, 0);
  EXPECT_EQ(shown(*view), (Log{"行情", "  沪深", "  上证A股", "  港股", "交易", "资讯"}));
  // Row 1 is the nested 上证A股, so CellHeight applies to deeper levels too.
  EXPECT_EQ(view->tableview()->rectForRowAtIndexPath(IndexPath{0, 1}).height(), 40);
  EXPECT_TRUE(owner->log.empty()) << "opening and closing in place tells nobody";

  // A leaf flips its flag (nothing shows) and reaches the delegate.
  tapRow(*view, 0, 1);
  // The message type call comes first with the whole item text, and since it is not handled the
  // cell call follows.
  EXPECT_EQ(owner->log, (Log{"msgtype:1111:sha|上证A股|1111", "cell:上证A股"}));
  // So does a section without children.
  owner->log.clear();
  tapHeader(*view, 2);
  EXPECT_EQ(owner->log, (Log{"msgtype:1003:news|资讯|1003", "section:资讯"}));

  owner->log.clear();
  tapHeader(*view, 0);
  // Closing the section takes the nested row away as well, although 沪深 itself was never closed.
  EXPECT_EQ(shown(*view), (Log{"行情", "交易", "资讯"}));
  EXPECT_TRUE(owner->log.empty());
}

TEST_F(qmxUITableListViewTest, PhoneHandsEveryTapToTheDelegate) {
  writeBundleList("qmxMenuTest", menuFile());
  auto view = makeView(false);
  EXPECT_FALSE(view->bExpandALL());
  view->setPlistfile("qmxMenuTest", "main");

  tapHeader(*view, 0);
  EXPECT_EQ(owner->log, (Log{"msgtype:1001:quote|行情|1001|quotelist", "section:行情"}));
  EXPECT_EQ(view->nsSelectedTitle(), "行情");
  // The header flipped its own flag: the next tap closes, which leaves the chosen title.
  view->setNsSelectedTitle(std::nullopt);
  tapHeader(*view, 0);
  // Each of the two taps logs a msgtype and a section entry, so the closing tap is reported like
  // the opening one.
  EXPECT_EQ(owner->log.size(), 4u);
  EXPECT_EQ(view->nsSelectedTitle(), std::nullopt);
  EXPECT_EQ(shown(*view), (Log{"行情", "交易", "资讯"})) << "nothing opens on a phone";

  // Sections given as open start open.
  const Array dicts{menuDict("m", "m|菜单|3000", true, Array{menuDict("a", "a|子项|3001", false)})};
  // Replaces the sections loaded from the file; nothing of them is left in the next check.
  view->setAyListInfo(dicts);
  EXPECT_EQ(shown(*view), (Log{"菜单", "  子项"}));
  owner->log.clear();
  tapRow(*view, 0, 0);
  EXPECT_EQ(owner->log, (Log{"msgtype:3001:a|子项|3001", "cell:子项"}));
  EXPECT_EQ(shown(*view), (Log{"菜单", "  子项"}));
}

TEST_F(qmxUITableListViewTest, AHandledChoiceIsMarkedInsteadOfSelected) {
  writeImage("QMXMenuSelect.png", 5, 5);
  const Array dicts{menuDict("m", "m|菜单|3000", true,
                             Array{menuDict("a", "a|委托|3001", false), menuDict("b", "b|撤单|3002", false)})};
  struct Case {
    const char* why;
    bool pad;
    bool handles;
    Log log;
    std::vector<std::string> marked;
  };
  // Handling shortens the log: the cell entry is missing and the node is marked instead. The
  // marked list is compared only for the handled cases.
  const Case cases[] = {
      {"phone, not handled", false, false, {"msgtype:3002:b|撤单|3002", "cell:撤单"}, {}},
      {"phone, handled", false, true, {"msgtype:3002:b|撤单|3002"}, {"撤单"}},
      {"tablet, handled", true, true, {"msgtype:3002:b|撤单|3002"}, {"撤单"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    owner->log.clear();
    owner->handles = c.handles;
    auto view = makeView(c.pad);
    view->setAyListInfo(dicts);
    // An earlier mark on the sibling, so that the check below also proves that a new choice clears
    // the old one.
    view->aylist()[0]->cellayChild()[0]->setBSelected(true);
    tapRow(*view, 0, 1);
    EXPECT_EQ(owner->log, c.log);
    if (c.handles) {
      EXPECT_EQ(selected(*view), c.marked) << "the earlier mark is cleared";
      auto cell = std::dynamic_pointer_cast<qmxUITableListCellView>(view->tableview()->cellForRowAtIndexPath(IndexPath{0, 1}));
      ASSERT_NE(cell, nullptr);
      const auto& back = cell->backgroundimageview();
      // The node is marked on both devices, but the background that shows it is visible only on
      // the tablet.
      EXPECT_EQ(back && !back->isHidden(), c.pad) << "the mark shows on a tablet";
    }
  }
}

TEST_F(qmxUITableListViewTest, MenuDictionariesHideByExactIdentifier) {
  // The last two entries, one without Show and one that is no dictionary, are dropped in both
  // cases, whatever identifiers are hidden.
  const Array dicts{menuDict("", "e|空标识|1", false), menuDict(nullptr, "n|无标识|2", false),
                    menuDict("a", "a|甲|3", false), menuDict("A", "A|大甲|4", false),
                    Dictionary{{"MenuData", "h|未显示|5"}}, "not a dictionary"};
  struct Case {
    const char* why;
    std::optional<std::string> hidden;
    Log want;
  };
  // Setting identifiers replaces the default, so 空标识 comes back in the second case. "a" hides 甲
  // but not 大甲, unlike the hidden list for files, which ignores case.
  const Case cases[] = {
      {"the default hides the empty identifier", std::nullopt, {"无标识", "甲", "大甲"}},
      {"identifiers joined by |, exact case", "a|x", {"空标识", "无标识", "大甲"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto view = makeView(false);
    // Set before the list is loaded, as the hidden identifiers are applied while the sections are
    // built.
    if (c.hidden) view->setNsHiddenMenuID(*c.hidden);
    view->setAyListInfo(dicts);
    EXPECT_EQ(shown(*view), c.want);
  }
}

TEST_F(qmxUITableListViewTest, MarketMenuChoicesGoToDealWithMenu) {
  writeBundleList("qmxMarketTest", marketFile());
  auto view = makeView(false);
  view->setIsMarketMenu(true);
  owner->dealsWithMenu = true;
  view->setMarketMenu("qmxMarketTest");
  EXPECT_EQ(shown(*view), (Log{"沪深", "  上证A股", "  深证A股", "港股"})) << "场内基金 is left out";
  // The outline's Image "1" is stored with a prefix, so code that compares identifiers of market
  // nodes has to use the longer form.
  EXPECT_EQ(view->aylist()[0]->cellImageName(), "qmximage_1");

  tapRow(*view, 0, 1);
  // Row 1 is the entry with Image 12. Its "system" row gives type 2012 and parameter sza, and the
  // delegate gets the full row too. No msgtype call comes before it.
  EXPECT_EQ(owner->log, (Log{"deal:2012:sza:12|深证A股|2012|sza"}));
  EXPECT_EQ(selected(*view), (std::vector<std::string>{"深证A股"}));

  owner->log.clear();
  tapHeader(*view, 1);
  EXPECT_EQ(owner->log, (Log{"deal:2002:hk:2|港股|2002|hk"}));
  // There is one mark for the whole menu: choosing a section clears the mark on the row chosen
  // before.
  EXPECT_EQ(selected(*view), (std::vector<std::string>{"港股"}));
  // Closing has no market step; market nodes carry no menu item, so the section is told.
  owner->log.clear();
  tapHeader(*view, 1);
  EXPECT_EQ(owner->log, (Log{"section:港股"}));

  // Without DealWithMenu a row goes to didSelectCell.
  owner->dealsWithMenu = false;
  owner->log.clear();
  tapRow(*view, 0, 0);
  EXPECT_EQ(owner->log, (Log{"cell:上证A股"}));

  view->setMarketMenu("qmxMarketTest");
  // Each load adds two sections, 沪深 and 港股, because the entry with Image 10 never becomes a node.
  // Unlike setPlistfile, this call does not clear first.
  EXPECT_EQ(view->aylist().size(), 4u) << "a second market menu is appended";
  // An empty name neither adds sections nor removes the present ones.
  view->setMarketMenu("");
  EXPECT_EQ(view->aylist().size(), 4u);
}

TEST_F(qmxUITableListViewTest, SetMsgTypeSelectsAndReports) {
  writeBundleList("qmxMenuTest", menuFile());
  struct Case {
    const char* why;
    bool pad;
    int64_t msgType;
    std::vector<std::string> marked;
    std::optional<std::string> title;
    Log rows;
  };
  // A tablet searches all levels but accepts only nodes without children, so 1111 is found and
  // 1001 is not. A phone looks at the sections alone and accepts one with children, so 1002 is
  // found and 1111 is not.
  const Case cases[] = {
      {"a tablet finds a leaf and opens the way to it", true, 1111, {"上证A股"}, "上证A股",
       {"行情", "  沪深", "  上证A股", "  港股", "交易", "资讯"}},
      {"a tablet does not find a node with children", true, 1001, {}, "before", {"行情", "交易", "资讯"}},
      {"a phone finds a top-level node", false, 1002, {"交易"}, "交易", {"行情", "交易", "资讯"}},
      {"a phone does not look below the sections", false, 1111, {}, "before", {"行情", "交易", "资讯"}},
      {"no node of that type", false, 9999, {}, "before", {"行情", "交易", "资讯"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    owner->log.clear();
    auto view = makeView(c.pad);
    view->setPlistfile("qmxMenuTest", "main");
    // Marks 资讯 beforehand. The mark must go even when no node matches, while the chosen title
    // "before" stays in that case.
    view->aylist()[2]->setBSelected(true);
    view->setNsSelectedTitle("before");
    view->SetMsgType(c.msgType);
    EXPECT_EQ(selected(*view), c.marked) << "every earlier mark is cleared";
    EXPECT_EQ(view->nsSelectedTitle(), c.title);
    // A choice made by code is reported once, without an item text, and no cell or section call
    // follows, whether or not a node was found.
    EXPECT_EQ(owner->log, (Log{platform::format("msgtype:%d:none", c.msgType)}));
    // For 1111 both 行情 and 沪深 are opened, otherwise the marked row would not be visible.
    EXPECT_EQ(shown(*view), c.rows);
  }

  // CancelSelectedWithID clears the marks below the entry of the type.
  auto view = makeView(true);
  view->setPlistfile("qmxMenuTest", "main");
  view->SetMsgType(1111);
  view->CancelSelectedWithID(1111);
  EXPECT_TRUE(selected(*view).empty());
}

TEST_F(qmxUITableListViewTest, SetMsgTypeOnAMarketMenuReportsTheOutlineRow) {
  writeBundleList("qmxMarketTest", marketFile());
  auto view = makeView(false);
  view->setIsMarketMenu(true);
  owner->dealsWithMenu = true;
  view->setMarketMenu("qmxMarketTest");
  // The number is compared with the first field of the outline rows, not with their message type:
  // 2 finds "2|港股|2002|hk", and 2002 is what gets reported.
  view->SetMsgType(2);
  EXPECT_EQ(owner->log, (Log{"msgtype:2:none", "deal:2002:hk:2|港股|2002|hk"}));
  owner->log.clear();
  // A miss is still reported to DealWithMenu, with type 0, an empty parameter and no row, so a
  // delegate has to expect that.
  view->SetMsgType(77);
  EXPECT_EQ(owner->log, (Log{"msgtype:77:none", "deal:0::none"}));
  EXPECT_TRUE(selected(*view).empty());
}

TEST_F(qmxUITableListViewTest, CyclicMenuListsShowWithoutTheirLoop) {
  struct Case {
    const char* why;
    Dictionary file;
    Log rows;  // every section and row opened on a tablet
    const char* logged;
  };
  // The entry that closes the loop stays visible without children. The log names the path of
  // lists, so "main > sub > main" tells which one led back.
  const Case cases[] = {
      {"the top list names itself", Dictionary{{"main", menutest::texts({"loop|循环|1|main", "leaf|叶|2"})}},
       {"循环", "叶"}, "menu list main not followed (it is its own ancestor): main > main"},
      {"a cycle through another list",
       Dictionary{{"main", menutest::texts({"x|甲|1|sub"})}, {"sub", menutest::texts({"y|乙|2|main", "z|丙|3"})}},
       {"甲", "  乙", "  丙"}, "main > sub > main"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeBundleList("qmxCycleMenu", c.file);
    auto view = makeView(true);
    view->setPlistfile("qmxCycleMenu", "main");
    // Changes the nodes directly, which the table does not notice until reloadData. Opening the
    // sections is enough, as the cut leaves 乙 without children.
    for (const auto& section : view->aylist()) section->setCellExpand(true);
    view->reloadData();
    EXPECT_EQ(shown(*view), c.rows);
    EXPECT_TRUE(platform::contains(logText(), c.logged)) << logText();
  }
}

TEST_F(qmxUITableListViewTest, TableIsInsetAndRoundedUnlessToldOtherwise) {
  auto view = makeView(false);
  // The table sits 10 inside the view on every side, so a screen of 320 by 568 gives 300 by 548.
  EXPECT_EQ(view->tableview()->frame(), Rect(10, 10, 300, 548));
  EXPECT_EQ(view->tableview()->layer().cornerRadius(), 10);

  view->setFrame(Rect(0, 0, 200, 300));
  // The inset is kept on resizing: 200 - 20 = 180 and 300 - 20 = 280.
  EXPECT_EQ(view->tableview()->frame(), Rect(10, 10, 180, 280));

  // A radius of 0 also switches bRound off, and with it the inset, so the table fills the view
  // after the reload.
  view->setTableCornerRadius(0);
  EXPECT_FALSE(view->bRound());
  view->reloadData();
  EXPECT_EQ(view->tableview()->frame(), Rect(0, 0, 200, 300));
  EXPECT_EQ(view->tableview()->layer().cornerRadius(), 0);

  view->setNFixBackColor(1);
  EXPECT_EQ(view->backgroundColor(), qmxTechSetting::getInstance()->backgroundColor());
  EXPECT_EQ(view->tableview()->backgroundColor(), qmxTechSetting::getInstance()->backgroundColor());
}

TEST_F(qmxUITableListViewTest, ADelegateMayGoOrDropTheViewWhileItIsTold) {
  writeBundleList("qmxMenuTest", menuFile());
  auto view = makeView(false);
  view->setPlistfile("qmxMenuTest", "main");
  std::weak_ptr<qmxUITableListView> weakView = view;
  // Both owners let go here: the window through removeFromSuperview and the test through reset.
  // The local v keeps the view alive during its own removal.
  owner->onSection = [&] {
    if (auto v = weakView.lock()) v->removeFromSuperview();
    view.reset();
  };
  // The temporary from lock() lives until the statement ends, so the reference stays valid during
  // the tap and the view is gone directly afterwards.
  tapHeader(*weakView.lock(), 1);
  EXPECT_EQ(owner->log, (Log{"msgtype:1002:trade|交易|1002|tradelist", "section:交易"}));
  EXPECT_TRUE(weakView.expired());

  // A delegate that went away is skipped.
  auto other = makeView(false);
  other->setPlistfile("qmxMenuTest", "main");
  owner->log.clear();
  // Drops the last owner of the delegate while the view still refers to it. The tap must then do
  // its own part, setting the chosen title, without calling anybody.
  owner.reset();
  tapHeader(*other, 0);
  EXPECT_EQ(other->nsSelectedTitle(), "行情");
}

}  // namespace
