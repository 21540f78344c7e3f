/*
 * Checks how one menu node, together with the nodes below it, is built and then read back as a
 * flat list of rows. Trees come from three kinds of source: item texts whose fields name further
 * lists in a file, nested dictionaries, and outline entries joined to title rows. The tests then
 * open levels and compare the row count, the row lookup and the titles, which have to agree with
 * each other. List files are written before a node is loaded, because loading builds the children
 * at once. Broken input such as comments, missing lists, cycles and very long chains must still
 * give a finite tree.
 */
#include "Vantel/qmxtablelist/qmxUITableListInfo.h"

#include <gtest/gtest.h>

#include "Vantel/qmxtablelist/QMXOutLineData.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "tests/Vantel/qmxtablelist/MenuFixture.h"

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Node = std::shared_ptr<qmxUITableListInfo>;

// The titles of a node's rows, asked one by one through childAtIndex.
std::vector<std::string> rowTitles(const qmxUITableListInfo& node) {
  std::vector<std::string> titles;
  // The bound comes from getShowChildCount and the row from childAtIndex, so a disagreement
  // between the two shows up as "(none)" in the result.
  for (int64_t i = 0; i < node.getShowChildCount(false); ++i) {
    // childAtIndex takes the index by pointer and lowers it on a miss, so it gets a copy and the
    // loop counter stays intact.
    int64_t k = i;
    const Node row = node.childAtIndex(&k);
    titles.push_back(row ? row->cellTitle() : "(none)");
    EXPECT_EQ(k, i) << "a found row leaves the caller's index alone";
  }
  return titles;
}

// Opens hidden nodes and leaves as well. The recursion ends because loading has already cut cyclic
// lists.
void expandAll(const Node& node) {
  node->setCellExpand(true);
  for (const auto& child : node->cellayChild()) expandAll(child);
}

// Deepest level below a node (its own level when it has no children).
int32_t deepestLevel(const qmxUITableListInfo& node) {
  // Compares stored levels and does not count steps, so a chain with levels 1, 2, 3 gives 3.
  int32_t deepest = node.cellLevel();
  for (const auto& child : node.cellayChild()) deepest = std::max(deepest, deepestLevel(*child));
  return deepest;
}

class qmxUITableListInfoTest : public menutest::MenuFixture {
 protected:
  // Loads a node the way a menu entry is loaded: the item text gives its own fields, and the file
  // is where its child list is looked up.
  static Node fromItem(const std::string& file, const std::string& item) {
    auto node = qmxUITableListInfo::init();
    node->setPlistfile(file, item);
    return node;
  }
  std::string logText() const {
    // An unreadable log becomes empty text, so a later search fails with a message and no empty
    // optional is read.
    return platform::FileUtil::readTextFile(app.home() + "/qmxLog/qmxLog.file", 1 << 20).value_or("");
  }
};

// A menu with comment entries, a hidden-looking "F" entry and three levels.
Dictionary tradeMenu() {
  // The fields of an entry are identifier, title, message type and child list name. Here "b2"
  // leads on to creditlist, which gives the third level below "buy".
  return Dictionary{
      {"main", menutest::texts({"buy|买入|1101|buylist", ";comment|注释", "", "query|查询|1201|querylist|v|F"})},
      {"buylist", menutest::texts({"b1|普通买入|1102", "b2|信用买入|1103|creditlist"})},
      {"creditlist", menutest::texts({"c1|担保品买入|1104", ";hidden"})},
      {"querylist", menutest::texts({"q1|当日委托|1202"})},
  };
}

TEST_F(qmxUITableListInfoTest, TreeFromAMenuListFileCountsAndFindsItsRows) {
  writeBundleList("qmxTradeMenu", tradeMenu());
  // The enumerator Node hides the alias Node inside this test, which is why the loop below
  // declares its node with auto.
  enum Open { None, Node, Every };
  struct Case {
    const char* why;
    const char* item;
    Open open;
    // The count including the node itself is one more than the rows below it, but 0 for a hidden
    // node, which takes its whole branch along.
    int32_t countSelf;
    int32_t count;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"collapsed section", "buy|买入|1101|buylist", None, 1, 0, {}},
      {"children only", "buy|买入|1101|buylist", Node, 3, 2, {"普通买入", "信用买入"}},
      {"every level open", "buy|买入|1101|buylist", Every, 4, 3, {"普通买入", "信用买入", "担保品买入"}},
      {"a last field F is shown in a list file", "query|查询|1201|querylist|v|F", Every, 2, 1, {"当日委托"}},
      {"no child list", "sell|卖出|1105", Every, 1, 0, {}},
      {"a child list that does not exist", "sell|卖出|1105|nolist", Every, 1, 0, {}},
      {"a comment is hidden", ";buy|买入|1101|buylist", Every, 0, 0, {}},
      {"an empty item is hidden", "", Every, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto node = fromItem("qmxTradeMenu", c.item);
    // Opens the top node alone: "b2" stays closed, so its child is not counted and the rows are 2.
    // With every level open there are 3, or 4 with the node itself.
    if (c.open == Node) node->setCellExpand(true);
    if (c.open == Every) expandAll(node);
    EXPECT_EQ(rowTitles(*node), c.rows);
    EXPECT_EQ(node->getShowChildCount(true), c.countSelf);
    EXPECT_EQ(node->getShowChildCount(false), c.count);
  }
}

TEST_F(qmxUITableListInfoTest, ItemFieldsAndLevelsFollowTheFile) {
  writeBundleList("qmxTradeMenu", tradeMenu());
  const Node buy = fromItem("qmxTradeMenu", "buy|买入|1101|buylist");
  EXPECT_TRUE(buy->cellShow());
  EXPECT_FALSE(buy->cellExpand());
  EXPECT_EQ(buy->cellImageName(), "buy");
  EXPECT_EQ(buy->storedTitle(), "买入");
  // The whole item text is kept unsplit under this key, beside the fields taken from it.
  EXPECT_EQ((*buy->cellInfo())["qmxiconinit"].stringOrEmpty(), "buy|买入|1101|buylist");
  EXPECT_EQ(buy->cellLevel(), 1);
  // Fatal on a mismatch, because the next lines index into the children.
  ASSERT_EQ(buy->cellayChild().size(), 2u);
  EXPECT_EQ(buy->cellayChild()[1]->cellLevel(), 2);
  ASSERT_EQ(buy->cellayChild()[1]->cellayChild().size(), 1u) << "the comment entry is left out";
  EXPECT_EQ(buy->cellayChild()[1]->cellayChild()[0]->cellLevel(), 3);

  // The leading semicolon stops the fields from being taken over: identifier and title stay empty
  // and there is no cellInfo.
  const Node comment = fromItem("qmxTradeMenu", ";buy|买入");
  EXPECT_FALSE(comment->cellShow());
  EXPECT_EQ(comment->cellImageName(), "");
  EXPECT_EQ(comment->storedTitle(), "");
  EXPECT_FALSE(comment->cellInfo());
}

TEST_F(qmxUITableListInfoTest, AnEmptyDocumentsCopyGivesWayToTheBundleCopy) {
  writeBundleList("qmxTradeMenu", tradeMenu());
  // A Documents copy normally wins, but one without entries must not blank the menu. Two children
  // can only come from the bundle's buylist.
  writeDocumentsList("qmxTradeMenu", Dictionary{});
  EXPECT_EQ(fromItem("qmxTradeMenu", "buy|买入|1101|buylist")->cellayChild().size(), 2u);

  // The same rule for a file of zero bytes, which holds no property list at all.
  app.writeDocumentsFile("qmxTradeMenu.plist", "");
  EXPECT_EQ(fromItem("qmxTradeMenu", "buy|买入|1101|buylist")->cellayChild().size(), 2u);

  // With content, the Documents copy is the one used: its buylist has one entry, so one child
  // appears where the bundle would give two.
  writeDocumentsList("qmxTradeMenu", Dictionary{{"buylist", menutest::texts({"d1|文档买入|1102"})}});
  const Node fromDocuments = fromItem("qmxTradeMenu", "buy|买入|1101|buylist");
  ASSERT_EQ(fromDocuments->cellayChild().size(), 1u);
  EXPECT_EQ(fromDocuments->cellayChild()[0]->storedTitle(), "文档买入");
}

TEST_F(qmxUITableListInfoTest, CyclicListsEndTheirBranchAndAreLogged) {
  struct Case {
    const char* why;
    Dictionary file;
    const char* item;
    int32_t rows;  // with every level open
    const char* logged;
  };
  const Case cases[] = {
      {"a list naming itself", Dictionary{{"loop", menutest::texts({"a|甲|1|loop", "b|乙|2"})}}, "top|顶|0|loop", 2,
       "menu list loop not followed"},
      {"a cycle through another list",
       Dictionary{{"one", menutest::texts({"a|甲|1|two"})}, {"two", menutest::texts({"b|乙|2|one", "c|丙|3"})}},
       "top|顶|0|one", 3, "menu list one not followed"},
  };
  // Both rounds write the same file name, so the second also needs setPlistfile to pick up the new
  // content.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeBundleList("qmxCycle", c.file);
    const Node node = fromItem("qmxCycle", c.item);
    // Closed levels are not counted, so everything is opened first. In the first case list "loop"
    // gives 甲 and 乙, and 甲 gets no children because it names "loop" again: 2 rows.
    expandAll(node);
    EXPECT_EQ(node->getShowChildCount(false), c.rows);
    // The log still holds the first round's text in the second, so each case looks for a message
    // with its own list name.
    EXPECT_TRUE(platform::contains(logText(), c.logged)) << logText();
  }
  // Through another list: top > one > a > two > [b (names one: cut), c]; the entries
  // beside the cut one stay.
  const Node through = fromItem("qmxCycle", "top|顶|0|one");
  expandAll(through);
  EXPECT_EQ(rowTitles(*through), (std::vector<std::string>{"甲", "乙", "丙"}));
  // 乙 names the list it descends from. The entry itself stays as a row and loses just its
  // children.
  EXPECT_TRUE(through->cellayChild()[0]->cellayChild()[0]->cellayChild().empty());
}

TEST_F(qmxUITableListInfoTest, AChainOfListsIsFollowedToTheDepthCap) {
  // list0 -> list1 -> ... -> list79, each with one entry naming the next list.
  Dictionary file;
  // The 80 lists have to outnumber kMaxListDepth, otherwise the chain ends by itself and nothing
  // is cut. Raising the cap that far calls for a longer chain here.
  for (int i = 0; i < 80; ++i)
    file.set("list" + std::to_string(i), menutest::texts({platform::format("n%d|第%d层|%d|list%d", i, i, i, i + 1).c_str()}));
  writeBundleList("qmxDeep", file);
  const Node node = fromItem("qmxDeep", "top|顶|0|list0");
  // The top entry is level 1; each followed list adds a level, up to the cap.
  EXPECT_EQ(deepestLevel(*node), 1 + static_cast<int32_t>(qmxUITableListInfo::kMaxListDepth));
  EXPECT_TRUE(platform::contains(logText(), "too deep")) << logText();
}

TEST_F(qmxUITableListInfoTest, MenuDictionariesDecideShowExpandAndLevel) {
  struct Case {
    const char* why;
    Dictionary dict;
    bool show;
    bool expand;
    int32_t level;
  };
  // For dictionaries a last field F hides the node, whatever its Show says, while the same F in a
  // list file item leaves the entry visible. Show, Expanded and Level count here only as text, so
  // the number 4 gives level 0.
  const Case cases[] = {
      {"no Show is hidden", Dictionary{{"MenuTitle", "甲"}}, false, false, 0},
      {"Show 0 is hidden", Dictionary{{"Show", "0"}}, false, false, 0},
      {"Show and Expanded as text", Dictionary{{"Show", "YES"}, {"Expanded", "true"}, {"Level", "3"}}, true, true, 3},
      {"a last field F hides", Dictionary{{"Show", "1"}, {"MenuData", "a|甲|1|||F"}}, false, false, 0},
      {"a last field f hides too", Dictionary{{"Show", "1"}, {"MenuData", "a|甲|1|f"}}, false, false, 0},
      {"values that are no text count as absent",
       Dictionary{{"Show", true}, {"Expanded", 1}, {"Level", 4}, {"MenuData", 5}}, false, false, 0},
      {"an empty Level reads 0", Dictionary{{"Show", "1"}, {"Level", ""}}, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto node = qmxUITableListInfo::init();
    node->setQmxTableDictionary(c.dict);
    EXPECT_EQ(node->cellShow(), c.show);
    EXPECT_EQ(node->cellExpand(), c.expand);
    EXPECT_EQ(node->cellLevel(), c.level);
  }
}

TEST_F(qmxUITableListInfoTest, MenuDictionaryTreeTakesTitlesFromMenuData) {
  const Dictionary dict{
      {"Show", "1"},
      {"Expanded", "1"},
      {"Image", "trade"},
      {"MenuTitle", "交易"},
      {"Level", "0"},
      {"children",
       Array{Dictionary{{"Show", "1"}, {"MenuTitle", "不用"}, {"MenuData", "b|买入|1101"}},
             Dictionary{{"Show", "1"}, {"MenuData", "s|卖出|1102|x|F"}},
             Dictionary{{"Show", "1"}, {"MenuTitle", "撤单"}, {"Level", "2"}, {"Expanded", "1"},
                        {"children", Array{Dictionary{{"Show", "1"}, {"MenuData", ";注释"}}, "not a dictionary",
                                           Dictionary{{"Show", "1"}, {"MenuTitle", "批量撤单"}}}}}}},
  };
  auto node = qmxUITableListInfo::init();
  node->setQmxTableDictionary(dict);
  EXPECT_EQ(node->cellImageName(), "trade");
  EXPECT_EQ(node->cellTitle(), "交易");
  EXPECT_FALSE(node->cellInfo());
  // Rows come depth first. 买入 from MenuData beats the MenuTitle 不用, 卖出 is hidden by its F, and 撤单
  // is open, so its two dictionary children follow while the plain string between them is skipped.
  // The comment child is still a row, with an empty title.
  EXPECT_EQ(rowTitles(*node), (std::vector<std::string>{"买入", "撤单", "", "批量撤单"}));
  EXPECT_EQ(node->cellayChild()[0]->cellLevel(), 0) << "dictionaries take their own Level";
  EXPECT_EQ(node->cellayChild()[1]->cellLevel(), 2);
  EXPECT_EQ(node->cellayChild()[1]->cellayChild()[0]->storedTitle(), std::nullopt) << "comment MenuData: no title";

  // A null array empties the children; it does not mean "leave them as they are".
  node->setAyNSDictionaryChild(nullptr);
  EXPECT_TRUE(node->cellayChild().empty());
}

TEST_F(qmxUITableListInfoTest, OutlineEntriesTakeTitlesFromTheirRows) {
  const Dictionary outline{
      {"tradelist",
       Array{Dictionary{{"Image", "1"},
                        {"Show", true},
                        {"Expanded", "1"},
                        {"children", Array{Dictionary{{"Image", 11}, {"Show", 1}, {"Level", 2}},
                                           Dictionary{{"Image", "12"}, {"Show", "0"}},
                                           Dictionary{{"Image", "13"}, {"Show", "YES"}}}}}}},
      {"system", menutest::texts({"1|沪深|1201", "11|沪A|1202", "12|沪B|1203"})},
  };
  auto data = QMXOutLineData::initWithData(outline);
  auto node = qmxUITableListInfo::init();
  node->setCellImageName("qmximage_1");
  // Each entry's Image is matched with the first field of a "system" row: the number 11 finds
  // "11|沪A|1202" and so the title 沪A. Unlike the menu dictionaries, outline entries may give Show,
  // Image and Level as numbers or booleans.
  node->setMarketMenu(data->objectAtIndex(0)->asDictionary(), *data);
  EXPECT_TRUE(node->cellShow());
  EXPECT_TRUE(node->cellExpand());
  EXPECT_EQ(node->cellImageName(), "qmximage_1") << "left as the caller set it";
  EXPECT_EQ(node->cellTitle(), "沪深");
  // Entry 12 is hidden by Show "0". Entry 13 has no matching row and still appears, with an empty
  // title.
  EXPECT_EQ(rowTitles(*node), (std::vector<std::string>{"沪A", ""}));
  EXPECT_EQ(node->cellayChild()[0]->cellLevel(), 2);
  EXPECT_EQ(node->cellayChild()[1]->cellLevel(), 0);

  auto empty = qmxUITableListInfo::init();
  // A null entry gives a hidden node without a title.
  empty->setMarketMenu(nullptr, *data);
  EXPECT_FALSE(empty->cellShow());
  EXPECT_EQ(empty->cellTitle(), "");
}

TEST_F(qmxUITableListInfoTest, RowLookupWalksVisibleDescendantsInOrder) {
  // Section: A (expanded: A1, A2), B (collapsed: B1).
  auto section = qmxUITableListInfo::init();
  // With no file name the item's own fields are still read, and the children are added by hand
  // below.
  section->setPlistfile(std::string_view(), "s|节|0");
  section->setAyValueChild({"a|A|1", "b|B|2", ";hidden"});
  section->cellayChild()[0]->setAyValueChild({"a1|A1|11", "a2|A2|12"});
  section->cellayChild()[1]->setAyValueChild({"b1|B1|21"});
  section->cellayChild()[0]->setCellExpand(true);

  struct Case {
    int64_t index;
    const char* title;  // nullptr: none
    int64_t indexAfter;
  };
  // A collapsed section has no rows and leaves the index alone.
  for (int64_t index : {0, 3}) {
    int64_t k = index;
    EXPECT_EQ(section->childAtIndex(&k), nullptr);
    EXPECT_EQ(k, index);
  }
  EXPECT_EQ(section->getShowChildCount(false), 0);
  EXPECT_EQ(section->getShowChildCount(true), 1);

  section->setCellExpand(true);
  // The visible rows are A, A1, A2 and B, while B1 stays out because B is closed. On a miss the
  // index drops by the rows passed, so 6 becomes 6 - 4 = 2 and a caller can go on with the next
  // section.
  const Case cases[] = {
      {0, "A", 0}, {1, "A1", 1}, {2, "A2", 2}, {3, "B", 3}, {4, nullptr, 0}, {6, nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    int64_t index = c.index;
    const Node row = section->childAtIndex(&index);
    if (c.title) {
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->cellTitle(), c.title);
    } else {
      EXPECT_EQ(row, nullptr);
    }
    EXPECT_EQ(index, c.indexAfter);
  }
  EXPECT_EQ(section->cellayChild()[0]->cellLevel(), 2);

  // Hiding overrules the open state: the section is still expanded, yet both counts fall to 0.
  section->setCellShow(false);
  EXPECT_EQ(section->getShowChildCount(true), 0);
  EXPECT_EQ(section->getShowChildCount(false), 0);
}

TEST_F(qmxUITableListInfoTest, TitleIsLocalisedByMessageType) {
  // The lookup key is this prefix, spelled exactly so, followed by the message type.
  app.writeStringsTable("qmxLocalizable", {{"Fuction:1101", "本地买入"}, {"Fuction:0", "零号"}});
  struct Case {
    const char* why;
    const char* item;
    bool local;
    const char* want;
  };
  // The item "buy" has no message type either and would read as 0, so localising is off in the
  // last case to keep 零号 out of the result.
  const Case cases[] = {
      {"the table's title", "buy|买入|1101", true, "本地买入"},
      {"localising switched off", "buy|买入|1101", false, "买入"},
      {"no entry for the type", "buy|买入|1102", true, "买入"},
      {"no message type reads 0", "buy|买入", true, "零号"},
      {"neither title", "buy", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto node = qmxUITableListInfo::init();
    node->setBLocalTitle(c.local);
    node->setPlistfile(std::string_view(), c.item);
    EXPECT_EQ(node->cellTitle(), c.want);
  }
  auto bare = qmxUITableListInfo::init();
  bare->setCellTitle("无描述");
  EXPECT_EQ(bare->cellTitle(), "无描述") << "without a description nothing is localised";
}

}  // namespace
