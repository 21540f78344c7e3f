/*
 * Drives qmxDataBase against a real SQLite file in a temporary app bundle. A database needs a name
 * first; after that the calls open the file by themselves, so most tests go straight to creating a
 * table, replacing its content and reading it back as arrays of text. Raw SELECT statements serve
 * to check what the higher-level calls stored. The last test shares one object between threads
 * that write, read and close it.
 */
#include "Kestrum/base/qmxDataBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/FileUtil.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// A failed stat gives 0, which differs from the modes expected below, so a missing file fails the
// comparison. The mask drops the file type and keeps the permission bits.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Columns are a list of one-entry dictionaries, so the list fixes their order; the values of a
// record are matched to them by position.
Array columns(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Array out;
  for (const auto& [name, type] : pairs) out.emplace_back(Dictionary{{name, type}});
  return out;
}

Array record(std::initializer_list<std::string> texts) {
  Array out;
  for (const std::string& t : texts) out.emplace_back(t);
  return out;
}

Array rows(std::initializer_list<std::initializer_list<std::string>> list) {
  Array out;
  for (const auto& r : list) out.emplace_back(record(r));
  return out;
}

class qmxDataBaseTest : public testing::Test {
 protected:
  // Only the name is set here. The file is opened by the first call that needs it.
  void SetUp() override { db_->setNsDataBaseName("quotes.db"); }

  // The result tells two outcomes apart: no value when the request itself is refused, such as
  // empty SQL, and an empty array when a statement fails or finds nothing.
  std::optional<Array> select(std::string_view sql) { return db_->qmxSearchRecord(sql); }

  // A table "stock" of code, name, Market (integer) and price (real) with an index on code.
  void createStockTable() {
    ASSERT_TRUE(db_->qmxCreateTable("stock", columns({{"code", "TEXT"}, {"name", "TEXT"}, {"Market", "INTEGER"},
                                                      {"price", "REAL"}}),
                                    Array{Value("code")}));
  }
  const Array stockColumns_ = columns({{"code", "TEXT"}, {"name", "TEXT"}, {"Market", "INTEGER"}, {"price", "REAL"}});

  // Declared before db_, so it is destroyed after it: the database goes away while its temporary
  // folder still exists.
  testsupport::TempAppBundle app_;
  std::shared_ptr<qmxDataBase> db_ = std::make_shared<qmxDataBase>();
};

TEST_F(qmxDataBaseTest, OpensAPrivateFileInTheDocumentsFolder) {
  const auto path = db_->GetDataBasePath();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, platform::FileUtil::join(app_.documents(), "quotes.db"));
  EXPECT_FALSE(db_->isOpened());
  ASSERT_TRUE(db_->qmxOpenDataBase());
  EXPECT_TRUE(db_->qmxOpenDataBase()) << "already open";
  EXPECT_TRUE(db_->isOpened());
  EXPECT_EQ(modeOf(*path), 0600u);
  EXPECT_EQ(modeOf(app_.documents()), 0700u);
  EXPECT_TRUE(db_->qmxCloseDataBase());
  EXPECT_FALSE(db_->isOpened());

  // Without a name there is no path, and the calls that need the file fail instead of choosing a
  // default.
  auto unnamed = std::make_shared<qmxDataBase>();
  EXPECT_FALSE(unnamed->GetDataBasePath().has_value());
  EXPECT_FALSE(unnamed->qmxOpenDataBase());
  EXPECT_FALSE(unnamed->qmxCreateTable("CREATE TABLE t (a)"));
  EXPECT_FALSE(unnamed->qmxSearchRecord("SELECT 1").has_value());
}

TEST_F(qmxDataBaseTest, CreatesTableWithIndexOnce) {
  createStockTable();
  EXPECT_FALSE(db_->qmxCreateTable("stock", stockColumns_, Array{Value("code")})) << "exists already";
  // The index takes its name from the table: "stock" gives "qmx_stock_Index".
  EXPECT_EQ(select("SELECT name FROM sqlite_master WHERE type='index'"), rows({{"qmx_stock_Index"}}));

  // An empty index list makes the call return false, yet the table exists afterwards, as the count
  // of 1 shows. A false result therefore does not mean that nothing was created.
  EXPECT_FALSE(db_->qmxCreateTable("noindex", columns({{"a", "TEXT"}}), Array{}));
  EXPECT_EQ(select("SELECT count(*) FROM sqlite_master WHERE name='noindex'"), rows({{"1"}}));
  EXPECT_FALSE(db_->qmxCreateTable("", stockColumns_, Array{Value("code")}));
  EXPECT_FALSE(db_->qmxCreateTable(""));
}

TEST_F(qmxDataBaseTest, InsertReplacesContentAndRestartsNumbering) {
  // AUTOINCREMENT makes SQLite remember the highest id used. Deleting five rows alone would number
  // the next ones 6 and 7, so the expected 1 and 2 prove that the counter is reset too.
  ASSERT_TRUE(db_->qmxCreateTable("CREATE TABLE news (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, body TEXT)"));
  const Array cols = columns({{"title", "TEXT"}, {"body", "TEXT"}});
  Array five;
  for (int i = 0; i < 5; ++i) five.emplace_back(record({"t" + std::to_string(i), "b"}));
  ASSERT_TRUE(db_->qmxInserRecord(five, cols, "news"));

  // The second record has one value for two columns; its missing body reads back as empty text.
  const Array two = rows({{"他说\"好\"", "it's"}, {"short"}});
  ASSERT_TRUE(db_->qmxInserRecord(two, cols, "news"));
  EXPECT_EQ(select("SELECT id, title, body FROM news ORDER BY id"),
            rows({{"1", "他说\"好\"", "it's"}, {"2", "short", ""}}));

  EXPECT_FALSE(db_->qmxInserRecord(Array{}, cols, "news"));
  EXPECT_FALSE(db_->qmxInserRecord(two, Array{}, "news"));
  EXPECT_FALSE(db_->qmxInserRecord(two, cols, ""));
}

TEST_F(qmxDataBaseTest, FailingRowRollsBackEverything) {
  ASSERT_TRUE(db_->qmxCreateTable("CREATE TABLE acct (code TEXT UNIQUE, name TEXT)"));
  const Array cols = columns({{"code", "TEXT"}, {"name", "TEXT"}});
  // This row must outlive the failing replacements below, which shows that the removal of old
  // content is undone together with the new rows.
  ASSERT_TRUE(db_->qmxInserRecord(rows({{"old", "kept"}}), cols, "acct"));

  struct Case {
    const char* why;
    Array records;
  };
  // The first record is good in all three cases, so a replacement that kept rows up to the failure
  // would leave "a" behind.
  const Case cases[] = {
      {"constraint fails on the second row", rows({{"a", "1"}, {"a", "2"}, {"b", "3"}})},
      {"a record that is not a list", Array{record({"a", "1"}), Value("b")}},
      {"a value that is not text", Array{record({"a", "1"}), Array{Value("b"), Value(platform::Data{1})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(db_->qmxInserRecord(c.records, cols, "acct"));
    EXPECT_EQ(select("SELECT code, name FROM acct"), rows({{"old", "kept"}}));
  }
  EXPECT_FALSE(db_->qmxInserRecord(rows({{"x"}}), cols, "missing_table"));
  EXPECT_TRUE(db_->qmxInserRecord(rows({{"c", "3"}}), cols, "acct")) << "no transaction left open";
}

TEST_F(qmxDataBaseTest, HostileNamesStayNames) {
  // A bystander table: if a name below broke out of its quotes, the DROP inside it would remove
  // this one.
  ASSERT_TRUE(db_->qmxCreateTable("CREATE TABLE keep (a TEXT)"));
  ASSERT_TRUE(db_->qmxExecSQL("INSERT INTO keep VALUES ('safe')"));
  const std::string names[] = {"t\"; DROP TABLE keep; --", "t`); DROP TABLE keep; --", "t'; DROP TABLE keep; --",
                               "quote\"and`tick"};
  for (const std::string& table : names) {
    SCOPED_TRACE(table);
    const std::string column = "c" + table;
    // Searching by dictionary orders its result by Market, so the table needs that column besides
    // the oddly named one.
    const Array cols{Value(Dictionary{{column, "TEXT"}}), Value(Dictionary{{"Market", "INTEGER"}})};
    ASSERT_TRUE(db_->qmxCreateTable(table, cols, Array{Value(column)}));
    ASSERT_TRUE(db_->qmxInserRecord(rows({{"x'); DROP TABLE keep; --", "1"}}), cols, table));
    // The search matches parts of a text: "DROP" is found within the stored value, which came back
    // unchanged.
    EXPECT_EQ(db_->qmxSearchRecord(Dictionary{{column, "DROP"}}, table), rows({{"x'); DROP TABLE keep; --", "1"}}));
    EXPECT_EQ(select("SELECT a FROM keep"), rows({{"safe"}}));
  }
  // Column types are the caller's text, but a generated statement is only ever one statement.
  EXPECT_FALSE(db_->qmxCreateTable("evil", columns({{"a", "TEXT); DROP TABLE keep; --"}}), Array{Value("a")}));
  EXPECT_EQ(select("SELECT a FROM keep"), rows({{"safe"}}));
}

TEST_F(qmxDataBaseTest, NumbersKeepTheirText) {
  createStockTable();
  // Values go in as text and SQLite's column types decide what is stored. 4294967297 is 2^32 + 1
  // and would read as 1 if cut to 32 bits. " 42 " becomes the number 42, while "abc" stays text.
  // Reals come back with six decimals, so "1.1" reads "1.100000".
  ASSERT_TRUE(db_->qmxInserRecord(rows({{"a", "big", "4294967297", "1.1"},
                                        {"b", "negative", "-9000000000", "123456789.125"},
                                        {"c", "blanks", " 42 ", "0"},
                                        {"d", "not a number", "abc", "x"},
                                        {"e", "missing"}}),
                                  stockColumns_, "stock"));
  EXPECT_EQ(select("SELECT code, Market, price FROM stock ORDER BY code"),
            rows({{"a", "4294967297", "1.100000"},
                  {"b", "-9000000000", "123456789.125000"},
                  {"c", "42", "0.000000"},
                  {"d", "abc", "x"},
                  {"e", "", ""}}));
  EXPECT_EQ(select("SELECT typeof(Market) FROM stock WHERE code='a'"), rows({{"integer"}}));
  // NULL and blobs both read as empty text, so a caller cannot tell them from an empty string.
  EXPECT_EQ(select("SELECT NULL, x'00ff', 'text'"), rows({{"", "", "text"}}));
}

TEST_F(qmxDataBaseTest, SearchFindsTextAndCapsAtHundredRows) {
  createStockTable();
  Array records;
  for (int i = 0; i < 150; ++i) {
    // Market runs against the insertion order: i = 0 gives code 601000 with Market 149, and i =
    // 149 gives 601149 with Market 0. Rows returned in insertion order would therefore fail.
    records.emplace_back(record({"60" + std::to_string(1000 + i), "银行" + std::to_string(i), std::to_string(149 - i), "1"}));
  }
  records.emplace_back(record({"O'NEIL", "x", "500", "2"}));
  ASSERT_TRUE(db_->qmxInserRecord(records, stockColumns_, "stock"));

  const auto found = db_->qmxSearchRecord(Dictionary{{"name", "银行"}}, "stock");
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 100u);
  EXPECT_EQ((*found)[0], record({"601149", "银行149", "0", "1.000000"})) << "ordered by Market";
  // The cap applies after sorting: the hundredth row has Market 99, thus i = 149 - 99 = 50 and
  // code 601050.
  EXPECT_EQ((*found)[99], record({"601050", "银行50", "99", "1.000000"}));

  EXPECT_EQ(db_->qmxSearchRecord(Dictionary{{"code", "O'N"}}, "stock"), rows({{"O'NEIL", "x", "500", "2.000000"}}));
  EXPECT_EQ(db_->qmxSearchRecord(Dictionary{{"name", "nothing"}, {"code", "'NEI"}}, "stock")->size(), 1u)
      << "columns are joined by OR";
  EXPECT_EQ(db_->qmxSearchRecord(Dictionary{}, "stock"), Array{});
  EXPECT_EQ(db_->qmxSearchRecord(Dictionary{{"nosuchcolumn", "nosuchcolumn"}}, "stock"), Array{})
      << "a missing column is an error, never a string constant";
  EXPECT_FALSE(db_->qmxSearchRecord(Dictionary{{"name", "x"}}, "").has_value());
  EXPECT_EQ(select("SELEKT nonsense"), Array{});
  EXPECT_FALSE(select("").has_value());
  EXPECT_EQ(select("SELECT count(*) FROM stock"), rows({{"151"}}));
}

TEST_F(qmxDataBaseTest, StubsAndStatements) {
  createStockTable();
  // Both calls report success although the table is still empty, so their result says nothing
  // about rows touched.
  EXPECT_TRUE(db_->qmxUpDateRecode(Dictionary{{"code", "x"}}, "stock"));
  EXPECT_TRUE(db_->qmxDeleteRecord(Dictionary{{"code", "x"}}, "stock"));
  // qmxExecSQL runs all statements in its text, here two inserts.
  EXPECT_TRUE(db_->qmxExecSQL("INSERT INTO stock (code) VALUES ('a'); INSERT INTO stock (code) VALUES ('b')"));
  EXPECT_FALSE(db_->qmxExecSQL("INSERT INTO nowhere VALUES (1)"));
  EXPECT_EQ(select("SELECT code FROM stock ORDER BY code"), rows({{"a"}, {"b"}}));
}

TEST_F(qmxDataBaseTest, CallersOnManyThreadsSeeWholeStatements) {
  createStockTable();
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes it; the rest is captured by
    // reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      for (int r = 0; r < 20; ++r) {
        // Codes differ between threads and rounds, for example thread 3 in round 7 uses 307.
        // Whichever thread wrote last, the table holds two rows, so the count must be 2.
        const std::string code = std::to_string(t * 100 + r);
        if (!db_->qmxInserRecord(rows({{code, "n", "1", "1"}, {code + "b", "n", "2", "2"}}), stockColumns_, "stock"))
          ++failures;
        // Each replacement is one transaction: a reader never sees a half-replaced table.
        const auto seen = select("SELECT count(*) FROM stock");
        if (!seen || *seen != rows({{"2"}})) ++failures;
        // Closing while other threads are busy must not make their calls fail; the next one opens
        // the file again.
        if (r % 5 == 0) db_->qmxCloseDataBase();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  db_.reset();  // closes on its queue
}

}  // namespace
