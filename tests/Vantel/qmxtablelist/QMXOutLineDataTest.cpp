/*
 * Checks the menu data built from a property list, a dictionary or lists of titles and contents.
 * Such data has two parts: outline entries, reached by position, and rows of fields split at "|",
 * reached by the id in field 0. Title, message type, parameter, controls and colours are all read
 * from fixed field positions, so the tests watch closely that empty fields keep their place. The
 * fixture's temporary application holds the lists and images that the lookups find.
 */
#include "Vantel/qmxtablelist/QMXOutLineData.h"

#include <gtest/gtest.h>

#include "tests/Vantel/qmxtablelist/MenuFixture.h"

namespace {

using platform::Dictionary;
using Row = QMXOutLineData::Row;

class QMXOutLineDataTest : public menutest::MenuFixture {
 protected:
  // There is one outline entry however many rows are passed, so OutlineCount is 1 here and says
  // nothing about the number of rows.
  static Dictionary marketFile(std::initializer_list<const char*> rows) {
    return Dictionary{{"tradelist", platform::Array{Dictionary{{"Image", "1"}, {"Show", "1"}}}},
                      {"system", menutest::texts(rows)}};
  }
};

TEST_F(QMXOutLineDataTest, FileIsLookedUpInDocumentsBeforeTheBundle) {
  // An empty name gives no object at all, while a name without a file gives an object with no
  // entries, so callers have to expect both.
  EXPECT_EQ(QMXOutLineData::initWithFile(""), nullptr);

  auto missing = QMXOutLineData::initWithFile("qmxNoSuchOutline");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->OutlineCount(), 0);
  EXPECT_EQ(missing->titleForKey("1"), "");

  writeBundleList("qmxMarket", marketFile({"1|沪深|1201|sh"}));
  auto fromBundle = QMXOutLineData::initWithFile("qmxMarket");
  ASSERT_NE(fromBundle, nullptr);
  EXPECT_EQ(fromBundle->OutlineCount(), 1);
  EXPECT_EQ(fromBundle->titleForKey("1"), "沪深");

  // The bundle file stays in place, so the change of title from the bundle's to this one shows
  // which folder wins.
  writeDocumentsList("qmxMarket", marketFile({"1|港股|1202|hk"}));
  auto fromDocuments = QMXOutLineData::initWithFile("qmxMarket");
  EXPECT_EQ(fromDocuments->titleForKey("1"), "港股");
  EXPECT_EQ(fromDocuments->msgTypeForKey("1"), 1202);
  EXPECT_EQ(fromDocuments->nsParamForKey("1"), "hk");

  // A documents copy that cannot be read is not passed over: the menu is empty.
  app.writeDocumentsFile("qmxMarket.plist", "not a property list");
  auto unreadable = QMXOutLineData::initWithFile("qmxMarket");
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(unreadable->OutlineCount(), 0);
  EXPECT_EQ(unreadable->arrayForKey("1"), std::nullopt);
}

TEST_F(QMXOutLineDataTest, RowFieldsAreLookedUpByIdAndIndex) {
  // Counting from 0, the title is field 1, the message type 2, the parameter 3, the controls 6 and
  // the background 9. The second row with id 1 has ten fields, so index 9 is its last and 10 is
  // already outside.
  auto data = QMXOutLineData::initWithData(
      marketFile({"1|old|1", "1|沪深A股|1201ab|sh|x|y|ctl||z|255,0,0", "2|无类型", "3||||||||||a.png"}));
  struct Case {
    const char* why;
    const char* id;
    int32_t index;
    const char* want;
  };
  const Case cases[] = {
      {"the later row of an id wins", "1", 1, "沪深A股"},
      {"empty fields are kept in place", "1", 7, ""},
      {"the last field", "1", 9, "255,0,0"},
      {"an index equal to the field count", "1", 10, ""},
      {"a negative index", "1", -1, ""},
      {"a row without the field", "2", 3, ""},
      {"a missing row", "9", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Both accessors must give the same answer, with an empty text for a bad index or a missing
    // row.
    EXPECT_EQ(data->objectForKey(c.id, c.index), c.want);
    EXPECT_EQ(data->stringForKey(c.id, c.index), c.want);
  }
  EXPECT_EQ(data->msgTypeForKey("1"), 1201) << "leading digits";
  EXPECT_EQ(data->msgTypeForKey("2"), 0) << "no field 2";
  EXPECT_EQ(data->arrayForKey("2"), (Row{"2", "无类型"}));
  EXPECT_EQ(data->controlTypeForKey("1"), (std::vector<std::string>{"ctl"}));
  // A row too short to have field 6 gives no list, rather than an empty one.
  EXPECT_EQ(data->controlTypeForKey("2"), std::nullopt);
  ASSERT_NE(data->objectAtIndex(0), nullptr);
  EXPECT_EQ(data->objectAtIndex(1), nullptr);
  EXPECT_EQ(data->objectAtIndex(-1), nullptr);
}

TEST_F(QMXOutLineDataTest, ColoursComeFromRgbTextOrAnImage) {
  writeImage("qmxCellBack.png", 4, 4);
  // Nine bars after the id put the text into field 9, the background; a tenth bar starts field 10,
  // the selection colour. Parts run from 0 to 255, so 255,0,0 becomes 1, 0, 0. Two parts, or an
  // empty part, give no colour. A text that names an image gives a pattern colour, or none if the
  // image is missing.
  auto data = QMXOutLineData::initWithData(marketFile({
      "red|||||||||255,0,0|0,0,255",
      "two|||||||||255,0",
      "gap|||||||||255,,0",
      "image|||||||||qmxCellBack.png",
      "noimage|||||||||qmxMissing.png",
  }));
  ASSERT_TRUE(data->BackColorForKey("red"));
  EXPECT_EQ(*data->BackColorForKey("red"), platform::Color::rgba(1, 0, 0, 1));
  EXPECT_EQ(*data->SelectColorForKey("red"), platform::Color::rgba(0, 0, 1, 1));
  EXPECT_FALSE(data->BackColorForKey("two"));
  EXPECT_FALSE(data->BackColorForKey("gap"));
  EXPECT_FALSE(data->SelectColorForKey("image"));
  const auto pattern = data->BackColorForKey("image");
  ASSERT_TRUE(pattern);
  EXPECT_NE(pattern->patternImage(), nullptr);
  EXPECT_FALSE(data->BackColorForKey("noimage"));
  EXPECT_FALSE(data->BackColorForKey("missing row"));
}

TEST_F(QMXOutLineDataTest, GeneratedLabelRowsKeepEveryFieldInItsPlace) {
  // Empty lists still give an object, with no entries in it.
  EXPECT_EQ(QMXOutLineData::initWithData(std::vector<std::string>{}, {})->OutlineCount(), 0);
  // A "|" in a title or content stays inside its field: the host reads field 6.
  auto data = QMXOutLineData::initWithData({"资金账号", "客户|姓名"}, {"8800|01"});
  ASSERT_EQ(data->OutlineCount(), 2);
  EXPECT_EQ(*data->objectAtIndex(1), platform::Value(Dictionary{{"Image", "1"}, {"Expanded", "0"}, {"Show", "1"}}));
  EXPECT_EQ(data->arrayForKey("0"), (Row{"0", "资金账号", "", "", "", "", "QMXLabel=0^8800|01^Left^15"}));
  // There is one content for two titles, so the second row gets an empty label text: nothing
  // stands between the two "^" signs. The ids count up from 0.
  EXPECT_EQ(data->arrayForKey("1"), (Row{"1", "客户|姓名", "", "", "", "", "QMXLabel=0^^Left^15"}));
  EXPECT_EQ(data->titleForKey("1"), "客户|姓名");
}

TEST_F(QMXOutLineDataTest, GeneratedButtonRowsDependOnTheirPosition) {
  struct Case {
    const char* why;
    std::vector<std::string> titles;
    bool showAdd;
    std::vector<Row> want;
  };
  // Two contents serve up to three titles; the row that lacks one takes the editor form, which has
  // no label text.
  const std::vector<std::string> contents{"a|1", "b"};
  // With the add form, the first row has button number 0, middle rows get a clearing button, and
  // the last of several rows gets an editor and an account button. A single row is first and last
  // at once, and the first form wins. The other button numbers are the base 100 plus the position,
  // so the third row has 102.
  const Case cases[] = {
      {"first, middle and last row",
       {"账户", "密码", "股东"},
       true,
       {{"1024", "账户", "", "", "", "", "QMXLabel=0^a|1^Left^15#QMXButton=0^^^^^Customer^15^0", "", "", ""},
        {"1025", "密码", "", "", "", "", "QMXLabel=0^b^Left^15#QMXButton=101^^QMXBaseTextFieldClear.png^^^Customer^15^0",
         "", "", ""},
        {"1026", "股东", "", "", "", "",
         "QMXEditorSys=2000^^^Comm^16#QMXButton=102^^QMXTradeSelectAccount.png^^^Customer^15^1", "", "", ""}}},
      {"one row takes the first form only",
       {"账户"},
       true,
       {{"1024", "账户", "", "", "", "", "QMXLabel=0^a|1^Left^15#QMXButton=0^^^^^Customer^15^0", "", "", ""}}},
      {"without the add form every row clears",
       {"账户", "密码"},
       false,
       {{"1024", "账户", "", "", "", "", "QMXLabel=0^a|1^Left^15#QMXButton=100^^QMXBaseTextFieldClear.png^^^Customer^15^0",
         "", "", ""},
        {"1025", "密码", "", "", "", "", "QMXLabel=0^b^Left^15#QMXButton=101^^QMXBaseTextFieldClear.png^^^Customer^15^0",
         "", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto data = QMXOutLineData::initWithData(c.titles, contents, 100, c.showAdd);
    ASSERT_EQ(data->OutlineCount(), static_cast<int64_t>(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) {
      // Generated button rows number their ids from 1024, and the outline entry at the same
      // position must carry the same id.
      const std::string id = std::to_string(1024 + i);
      EXPECT_EQ(QMXOutLineData::rowIdOfEntry(data->objectAtIndex(static_cast<int64_t>(i))->asDictionary()), id);
      EXPECT_EQ(data->arrayForKey(id), c.want[i]);
    }
  }
  // Leaving out the last argument must mean true. The last of several rows is compared because
  // there the add form replaces the label with an editor.
  EXPECT_EQ(QMXOutLineData::initWithData({"账户", "密码"}, contents, 100)->arrayForKey("1025"),
            QMXOutLineData::initWithData({"账户", "密码"}, contents, 100, true)->arrayForKey("1025"));
}

TEST_F(QMXOutLineDataTest, ReplacingAFieldChangesOnlyExistingFields) {
  writeBundleList("qmxMarket", marketFile({"1|沪深|1201|sh"}));
  auto data = QMXOutLineData::initWithFile("qmxMarket");
  data->setObjecyForKey("1", 1, "沪深京");
  EXPECT_EQ(data->titleForKey("1"), "沪深京");
  // The row has four fields, 0 to 3, so 4 is the first index outside. The write is dropped and the
  // row does not grow; a write to an unknown id does not create a row either.
  data->setObjecyForKey("1", 4, "past the end");
  data->setObjecyForKey("1", -1, "negative");
  data->setObjecyForKey("9", 1, "no row");
  EXPECT_EQ(data->arrayForKey("1"), (Row{"1", "沪深京", "1201", "sh"}));
  EXPECT_EQ(data->arrayForKey("9"), std::nullopt);
}

}  // namespace
