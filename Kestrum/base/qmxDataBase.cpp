/*
 * Keeps one SQLite database in the documents folder and does the work on its handle in blocks on a
 * serial queue. The public methods check their arguments and pass a block to onQueue, which waits
 * and returns the block's result. Creating tables, replacing rows and searching open the database
 * on demand, so they need no earlier open call; qmxExecSQL does not and fails while it is closed.
 * Replacing rows is one transaction, and searches return each row as an array of texts. The file
 * name has its own mutex, apart from the queue.
 */
#include "Kestrum/base/qmxDataBase.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace {

// Limits only the search built from a dictionary; a query given as text runs with whatever limit
// it states itself.
constexpr int kSearchRowLimit = 100;

// The log level is a bit mask. In this code 0x02 marks failures and 0x04 progress, so either can
// be switched on without the other.
void console(int logBit, const std::string& line) {
  if (g_qmxLogLevel.load() & logBit) std::fprintf(stderr, "%s\n", line.c_str());
}

// `name` with inner backticks doubled: whatever the name holds, it stays one identifier.
// Backticks rather than double quotes: SQLite reads a double-quoted name that matches no
// column as a string literal, so a misspelt column would silently compare a constant.
std::string quoted(std::string_view name) {
  std::string text = "`";
  text += platform::replaceAll(name, "`", "``");
  text += '`';
  return text;
}

// A text that is a whole decimal integer in 64 bits (blanks around it allowed).
std::optional<int64_t> wholeInteger(std::string_view text) {
  const std::string trimmed = platform::trimWhitespace(text);
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
  if (begin != end && *begin == '+') ++begin;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // For "12a" parsing stops before the "a" and ptr differs from end; 9223372036854775808 is one
  // past the largest value and sets ec. Both give nothing instead of a partial or wrapped number.
  if (begin == end || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  // The length is passed along, so the view needs no terminating zero. A text that is empty or
  // only a comment prepares without error but leaves stmt_ null, so it tests false just like a
  // failed prepare.
  Statement(sqlite3* db, std::string_view sql) {
    const char* tail = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK) {
      return;
    }
    // A generated statement is exactly one statement; anything after it means the text was
    // not what it was built to be.
    const std::string rest = tail ? platform::trimWhitespace(std::string_view(tail, sql.data() + sql.size() - tail)) : "";
    if (!rest.empty()) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

  // Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's
  // buffer may go away before the statement runs. A view whose data pointer is null binds SQL
  // NULL, while an empty string binds an empty text.
  bool bindText(int index, std::string_view text) {
    return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool bindInteger(int index, int64_t value) { return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK; }
  // Steps to the end; true when the statement completed.
  bool run() {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
    return rc == SQLITE_DONE;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Parameters fill the ? marks in order. Unlike execOnQueue, this refuses a text holding more than
// one statement.
bool runSingle(sqlite3* db, std::string_view sql, const std::vector<std::string>& parameters = {}) {
  Statement statement(db, sql);
  if (!statement) return false;
  for (size_t i = 0; i < parameters.size(); ++i)
    if (!statement.bindText(static_cast<int>(i + 1), parameters[i])) return false;
  return statement.run();
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_TEXT: {
      const auto* text = sqlite3_column_text(stmt, column);
      // The size has to be asked for after sqlite3_column_text, since that call may convert the
      // value and the count must belong to the converted text.
      const int size = sqlite3_column_bytes(stmt, column);
      if (!text) return {};
      std::string value(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
      return platform::isValidUtf8(value) ? value : std::string();
    }
    // 64-bit and double: values beyond 32 bits and single precision keep their text.
    case SQLITE_INTEGER:
      return platform::format("%lld", static_cast<long long>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
      return platform::format("%f", sqlite3_column_double(stmt, column));
    // NULL and blobs read as "", so a caller cannot tell them from an empty text.
    default:
      return {};
  }
}

struct ColumnSpec {
  std::string name;
  bool numeric = false;  // declared INTEGER or SHORT
};

// Each description must be a dictionary with exactly one entry, the column name mapped to its type
// text, and one misfit refuses the whole list. The order matters: the value at position n of a
// record goes to column n.
std::optional<std::vector<ColumnSpec>> columnSpecs(const platform::Array& columns) {
  std::vector<ColumnSpec> specs;
  for (const platform::Value& column : columns) {
    const platform::Dictionary* description = column.asDictionary();
    if (!description || description->size() != 1 || !description->entries().front().second.isString()) {
      return std::nullopt;
    }
    const auto& [name, type] = description->entries().front();
    const std::string& declared = type.stringOrEmpty();
    // The whole declaration is compared, so "integer" counts as numeric but "INTEGER PRIMARY KEY"
    // does not; values for such a column are bound as text and left to SQLite's conversion.
    specs.push_back({name, platform::equalsIgnoringCase(declared, "INTEGER") ||
                               platform::equalsIgnoringCase(declared, "SHORT")});
  }
  return specs;
}

}  // namespace

qmxDataBase::qmxDataBase() : sqlLiteQueue_(platform::DispatchQueue::serial("qmxSqlLite")) {}

qmxDataBase::~qmxDataBase() {
  // Waiting on the queue lets blocks queued earlier finish before the handle is closed.
  sqlLiteQueue_->sync([this] { closeOnQueue(); });
}

// The block may capture locals by reference because sync returns only after it has run. Code
// already on the queue calls the OnQueue methods directly instead of coming back here, as a block
// that waits for its own serial queue would never finish.
template <typename F>
auto qmxDataBase::onQueue(F&& work) const {
  decltype(work()) result{};
  sqlLiteQueue_->sync([&] { result = work(); });
  return result;
}

std::string qmxDataBase::nsDataBaseName() const {
  std::lock_guard lock(nameMutex_);
  return nsDataBaseName_;
}

// An open database is not affected: openOnQueue returns early while bOpened_ is set, so a new name
// takes effect at the first open after a close.
void qmxDataBase::setNsDataBaseName(std::string_view name) {
  std::lock_guard lock(nameMutex_);
  nsDataBaseName_ = name;
}

bool qmxDataBase::isOpened() const {
  return onQueue([this] { return bOpened_; });
}

std::optional<std::string> qmxDataBase::GetDataBasePath() const {
  const std::string name = nsDataBaseName();
  if (name.empty()) return std::nullopt;
  return platform::FileUtil::join(platform::AppFolders::documents(), name);
}

bool qmxDataBase::openOnQueue() {
  if (bOpened_) return true;
  const auto path = GetDataBasePath();
  // The folder and the file are made first, so SQLite opens an existing file instead of creating
  // one itself. The first step that fails skips the rest.
  bool ok = path && platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(*path)) &&
            platform::FileUtil::createPrivateFile(*path);
  if (ok) {
    ok = sqlite3_open_v2(path->c_str(), &qmxDB_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  }
  if (!ok) {
    // SQLite can hand out a handle even when opening fails; closing it here returns the object to
    // the closed state, so a later call can try again.
    closeOnQueue();
    console(0x02, "数据库打开失败");
    return false;
  }
  bOpened_ = true;
  return true;
}

void qmxDataBase::closeOnQueue() {
  // sqlite3_close_v2 also tolerates a handle left by a failed open.
  if (qmxDB_) sqlite3_close_v2(qmxDB_);
  qmxDB_ = nullptr;
  bOpened_ = false;
}

bool qmxDataBase::qmxOpenDataBase() {
  return onQueue([this] { return openOnQueue(); });
}

// Gives true even when nothing was open. The close is not final, since the next call that opens on
// demand opens the file again.
bool qmxDataBase::qmxCloseDataBase() {
  return onQueue([this] {
    closeOnQueue();
    return true;
  });
}

// Has to run on the queue. sqlite3_exec runs every statement in the text, separated by semicolons,
// and any result rows are dropped.
bool qmxDataBase::execOnQueue(std::string_view sql) {
  if (!qmxDB_) return false;
  const std::string text(sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(qmxDB_, text.c_str(), nullptr, nullptr, &error);
  sqlite3_free(error);
  return rc == SQLITE_OK;
}

bool qmxDataBase::qmxExecSQL(std::string_view sql) {
  return onQueue([&] { return execOnQueue(sql); });
}

// Opening and the statements run in one block on the queue, so a close from another thread
// cannot fall between them.
bool qmxDataBase::qmxCreateTable(std::string_view sql) {
  if (sql.empty()) return false;
  return onQueue([&] { return openOnQueue() && execOnQueue(sql); });
}

bool qmxDataBase::qmxCreateTable(std::string_view tableName, const platform::Array& columns,
                                 const platform::Array& indexKeys) {
  if (tableName.empty()) return false;
  std::vector<std::string> pairs;
  for (const platform::Value& column : columns) {
    const platform::Dictionary* description = column.asDictionary();
    if (!description) return false;
    // The type is inserted as written, so it can carry constraints such as "INTEGER PRIMARY KEY".
    // One dictionary may describe several columns here, whereas columnSpecs accepts just one per
    // dictionary.
    for (const auto& [name, type] : *description) pairs.push_back(quoted(name) + " " + type.description());
  }
  std::vector<std::string> indexNames;
  for (const platform::Value& name : indexKeys) indexNames.push_back(quoted(name.description()));

  // For table Stock with the column Code TEXT and the index key Code, the two statements are
  // CREATE TABLE `Stock` (`Code` TEXT) and CREATE INDEX `qmx_Stock_Index` ON `Stock`(`Code`).
  const std::string table = quoted(tableName);
  const std::string createTable = "CREATE TABLE " + table + " (" + platform::join(pairs, ", ") + ")";
  const std::string indexName = quoted("qmx_" + std::string(tableName) + "_Index");
  const std::string createIndex = "CREATE INDEX " + indexName + " ON " + table + "(" + platform::join(indexNames, ",") + ")";
  return onQueue(
      [&] { return openOnQueue() && runSingle(qmxDB_, createTable) && runSingle(qmxDB_, createIndex); });
}

bool qmxDataBase::replaceContent(const platform::Array& records, const platform::Array& columns,
                                 std::string_view tableName) {
  console(0x04, platform::format("initdata:%lu", records.size()));
  // The descriptions are checked before BEGIN, so a malformed one returns without leaving a
  // transaction open.
  const auto specs = columnSpecs(columns);
  if (!specs) return false;
  if (!execOnQueue("BEGIN")) return false;

  const std::string table = quoted(tableName);
  runSingle(qmxDB_, "delete from " + table);
  // The table sqlite_sequence exists only once an AUTOINCREMENT table has been created, so this
  // may fail and its result is ignored. Where it applies, numbering starts again from 1.
  runSingle(qmxDB_, "update sqlite_sequence set seq=0 where name=?", {std::string(tableName)});

  std::vector<std::string> names;
  std::vector<std::string> marks;
  for (const ColumnSpec& spec : *specs) {
    names.push_back(quoted(spec.name));
    marks.push_back("?");
  }
  const std::string insert =
      "INSERT INTO " + table + " (" + platform::join(names, ",") + ") VALUES (" + platform::join(marks, ",") + ")";
  // Prepared once and run again for each record with new values.
  Statement statement(qmxDB_, insert);
  bool ok = static_cast<bool>(statement);
  for (size_t r = 0; ok && r < records.size(); ++r) {
    const platform::Array* record = records[r].asArray();
    ok = record != nullptr;
    // A statement that has been stepped refuses new bindings until it is reset.
    sqlite3_reset(statement.get());
    sqlite3_clear_bindings(statement.get());
    for (size_t c = 0; ok && c < specs->size(); ++c) {
      const int index = static_cast<int>(c + 1);
      std::string_view value;
      // A record shorter than the column list leaves value without data, which binds NULL: with
      // two columns, the record ["600000"] stores NULL in the second. Values beyond the last
      // column are ignored.
      if (c < record->size()) {
        const std::string* text = (*record)[c].asString();
        // One value that is not text fails the whole replacement, not just its row.
        ok = text != nullptr;
        if (!ok) break;
        value = *text;
      }
      // A text that is no whole number keeps its text (SQLite's column affinity then
      // decides), rather than turning into 0 and losing what was given.
      const auto number = (*specs)[c].numeric ? wholeInteger(value) : std::nullopt;
      ok = number ? statement.bindInteger(index, *number) : statement.bindText(index, value);
    }
    ok = ok && statement.run();
  }
  if (!ok) console(0x02, platform::format("insert error: %@", insert));

  // A dropped row would leave a table that claims to hold the given records but does not.
  if (ok && execOnQueue("COMMIT")) return true;
  // Reached when a row failed or when COMMIT itself did. The delete belongs to the same
  // transaction, so rolling back brings the earlier rows back.
  if (execOnQueue("ROLLBACK")) console(0x04, "回滚事务成功");
  return false;
}

// Replaces the table's whole content and does not append. Because empty records are refused, this
// call cannot be used to empty a table.
bool qmxDataBase::qmxInserRecord(const platform::Array& records, const platform::Array& columns,
                                 std::string_view tableName) {
  if (tableName.empty() || records.empty() || columns.empty()) return false;
  return onQueue([&] { return openOnQueue() && replaceContent(records, columns, tableName); });
}

// Needs the queue and an open database. A query that does not prepare gives an empty array, just
// like one that matches nothing, and an error while stepping ends the list with the rows read so
// far.
platform::Array qmxDataBase::rowsOf(std::string_view query, const std::vector<std::string>& parameters) {
  platform::Array rows;
  Statement statement(qmxDB_, query);
  if (!statement) return rows;
  for (size_t i = 0; i < parameters.size(); ++i)
    if (!statement.bindText(static_cast<int>(i + 1), parameters[i])) return rows;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    platform::Array row;
    const int count = sqlite3_column_count(statement.get());
    for (int c = 0; c < count; ++c) row.emplace_back(columnText(statement.get(), c));
    rows.emplace_back(std::move(row));
  }
  return rows;
}

// Nothing means the query was empty or the database could not be opened; an empty array means no
// rows were read.
std::optional<platform::Array> qmxDataBase::qmxSearchRecord(std::string_view query) {
  if (query.empty()) return std::nullopt;
  return onQueue([&]() -> std::optional<platform::Array> {
    if (!openOnQueue()) return std::nullopt;
    return rowsOf(query, {});
  });
}

std::optional<platform::Array> qmxDataBase::qmxSearchRecord(const platform::Dictionary& search,
                                                            std::string_view tableName) {
  if (tableName.empty()) return std::nullopt;
  std::vector<std::string> conditions;
  std::vector<std::string> patterns;
  // Conditions and patterns grow together, so the nth ? receives the nth pattern. Searching Code
  // for 60 and Name for bank gives `Code` LIKE ? OR `Name` LIKE ? with %60% and %bank%. An empty
  // text becomes %%, which matches every value except NULL.
  for (const auto& [column, text] : search) {
    conditions.push_back(quoted(column) + " LIKE ?");
    std::string pattern = "%";
    pattern += text.description();
    pattern += '%';
    patterns.push_back(std::move(pattern));
  }
  // The table must have a column Market; without it the statement does not prepare and the search
  // gives no rows.
  const std::string query = "SELECT * FROM " + quoted(tableName) + " WHERE " + platform::join(conditions, " OR ") +
                            " ORDER BY " + quoted("Market") + " ASC LIMIT " + std::to_string(kSearchRowLimit);
  return onQueue([&]() -> std::optional<platform::Array> {
    if (!openOnQueue()) return std::nullopt;
    // No column to search matches no row (a bare WHERE would not even prepare).
    if (search.empty()) return platform::Array{};
    return rowsOf(query, patterns);
  });
}

bool qmxDataBase::qmxUpDateRecode(const platform::Dictionary&, std::string_view) { return true; }

bool qmxDataBase::qmxDeleteRecord(const platform::Dictionary&, std::string_view) { return true; }
