#pragma once
// A small wrapper around one SQLite database file in the documents folder, for the host
// application: a table with an index, replacing a table's content in one transaction, a text
// search over chosen columns, and single statements.
//
// Every statement, and opening and closing, runs on the object's serial queue "qmxSqlLite"
// while the caller waits, so callers on any thread see them one after another; work started
// from a block already on that queue runs directly.
//
// Table and column names are always quoted and values always bound, so a name or value from
// anywhere cannot change a generated statement. The file is created 0600 (SQLite gives its
// journal the same mode) inside the private documents folder.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

struct sqlite3;

namespace platform {
class DispatchQueue;
}

class qmxDataBase {
 public:
  // Not open; creates the queue.
  qmxDataBase();
  // Closes the connection on the queue, then releases the queue.
  ~qmxDataBase();
  qmxDataBase(const qmxDataBase&) = delete;
  qmxDataBase& operator=(const qmxDataBase&) = delete;

  // File name of the database inside the documents folder.
  std::string nsDataBaseName() const;
  void setNsDataBaseName(std::string_view name);
  bool isOpened() const;

  // The documents folder joined with the name; nothing when the name is empty.
  std::optional<std::string> GetDataBasePath() const;
  // YES when open or opened now (the file is created when missing); an empty name cannot be
  // opened.
  bool qmxOpenDataBase();
  bool qmxCloseDataBase();

  // Runs the caller's own statement text; NO when empty or the database cannot be opened.
  bool qmxCreateTable(std::string_view sql);
  // columns: one-entry dictionaries, column name to declared type. YES when both the table
  // and the index "qmx_<table>_Index" over indexKeys (names) were created; an existing table
  // or an empty index list gives NO.
  bool qmxCreateTable(std::string_view tableName, const platform::Array& columns, const platform::Array& indexKeys);
  // Replaces the table's whole content with the records (lists of texts in column order; a
  // short record gets empty texts) and restarts its autoincrement counter. All or nothing:
  // any failing row rolls the transaction back and gives NO, leaving the old content.
  bool qmxInserRecord(const platform::Array& records, const platform::Array& columns, std::string_view tableName);
  // Rows of the query, each a list of texts: text as it is, integers in decimal ("%lld"),
  // reals with six decimals ("%f"), blobs and nulls as "". An empty list when the query does
  // not prepare; nothing when the text is empty or the database cannot be opened.
  std::optional<platform::Array> qmxSearchRecord(std::string_view query);
  // Rows where any given column contains its search text (LIKE, bound), ordered by the
  // column Market, at most 100; an empty dictionary gives an empty list.
  std::optional<platform::Array> qmxSearchRecord(const platform::Dictionary& search, std::string_view tableName);
  // These two do nothing and report YES.
  bool qmxUpDateRecode(const platform::Dictionary& record, std::string_view tableName);
  bool qmxDeleteRecord(const platform::Dictionary& record, std::string_view tableName);
  // Runs the statement text (which may hold several statements) on the queue.
  bool qmxExecSQL(std::string_view sql);

 private:
  template <typename F>
  auto onQueue(F&& work) const;
  bool openOnQueue();
  void closeOnQueue();
  bool execOnQueue(std::string_view sql);
  bool replaceContent(const platform::Array& records, const platform::Array& columns, std::string_view tableName);
  platform::Array rowsOf(std::string_view query, const std::vector<std::string>& parameters);

  mutable std::mutex nameMutex_;
  std::string nsDataBaseName_;                          // guarded by nameMutex_
  sqlite3* qmxDB_ = nullptr;                            // used on the queue only
  bool bOpened_ = false;                                // used on the queue only
  std::shared_ptr<platform::DispatchQueue> sqlLiteQueue_;
};
