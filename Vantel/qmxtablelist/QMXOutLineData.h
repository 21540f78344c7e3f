#pragma once
// QMXOutLineData: the data of a market menu. An ordered list of outline entries (the tree
// the menu list view shows) and a table of outline rows, each row a record of fields kept
// under its field 0, the row id. An entry names its row by that id; the row gives the
// node's title and, when the node is chosen, the message type, the parameter and the
// whole row that the list view hands to its delegate.
//
// Outline list file "<name>.plist" (the documents copy when it exists there, else the
// resource bundle's "plist" folder), a dictionary:
//   "tradelist"  array of outline entries: {"Image": row id, "Show", "Expanded"
//                (booleans, as numbers or text), "Level" (integer), "children" (entries)}
//   "system"     array of row strings, fields separated by "|" (empty fields kept);
//                a later row with the same field 0 replaces an earlier one
// Row fields: 0 id, 1 title, 2 message type (decimal), 3 parameter, 4-5 and 7-8 not
// interpreted, 6 control descriptions joined by "#" (read by the host), 9 background
// colour and 10 selection colour (an image name ending ".png", or "r,g,b").
//
// Generated data (a list of titles with contents) writes one row per title whose field 6
// describes controls for the host: "QMXLabel=0^<content>^Left^15", "QMXEditorSys=2000^
// <content>^^Comm^16" and "QMXButton=<tag>^^<image>^^^Customer^15^<0|1>", joined by "#".
// The rows are made as arrays of fields, so a "|" inside a title or a content stays inside
// its field and never shifts the fields after it.
//
// Filled once by its constructor, read afterwards; only setObjecyForKey changes a row.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/ui/Color.h"

class QMXOutLineData : public platform::Object {
 public:
  QMX_OBJECT(QMXOutLineData, platform::Object)

  using Row = std::vector<std::string>;

  // Generated rows' ids start here when they carry buttons.
  static constexpr int kButtonRowIdBase = 1024;

  // Nothing for an empty name; a file that is missing or cannot be read gives an object
  // with no entries and no rows.
  static std::shared_ptr<QMXOutLineData> initWithFile(std::string_view listName);
  // "tradelist" and "system" of an outline list file's dictionary.
  static std::shared_ptr<QMXOutLineData> initWithData(const platform::Dictionary& data);
  // One entry and one label row per title, ids "0", "1", ...; no titles: an empty object.
  static std::shared_ptr<QMXOutLineData> initWithData(const std::vector<std::string>& titles,
                                                      const std::vector<std::string>& contents);
  // The same with a button per row (tag = tagBase + i), ids from kButtonRowIdBase. With
  // bShowAdd the first row's button has tag 0 and no image, and the last row (when there
  // are two or more) is an editor with the account-choice button.
  static std::shared_ptr<QMXOutLineData> initWithData(const std::vector<std::string>& titles,
                                                      const std::vector<std::string>& contents, int32_t tagBase,
                                                      bool bShowAdd);
  static std::shared_ptr<QMXOutLineData> initWithData(const std::vector<std::string>& titles,
                                                      const std::vector<std::string>& contents, int32_t tagBase);

  // The row id an outline entry names under "Image" (text, or a number's decimal text);
  // "" for none.
  static std::string rowIdOfEntry(const platform::Dictionary* entry);

  int64_t OutlineCount() const { return static_cast<int64_t>(outlinelist_.size()); }
  // The entry at the position; nullptr outside the list.
  const platform::Value* objectAtIndex(int64_t index) const;
  const platform::Array& Outlinelist() const { return outlinelist_; }

  // Field `index` of the row; "" when there is no such row or field.
  std::string objectForKey(std::string_view id, int32_t index) const;
  std::string stringForKey(std::string_view id, int32_t index) const { return objectForKey(id, index); }
  // The whole row, or nothing.
  std::optional<Row> arrayForKey(std::string_view id) const;
  std::string titleForKey(std::string_view id) const { return objectForKey(id, 1); }
  std::string nsParamForKey(std::string_view id) const { return objectForKey(id, 3); }
  // Field 2 by the platform's integer reading; 0 when empty or absent.
  int32_t msgTypeForKey(std::string_view id) const;
  // Field 6 split at "#"; nothing when it is empty.
  std::optional<std::vector<std::string>> controlTypeForKey(std::string_view id) const;
  std::optional<platform::Color> BackColorForKey(std::string_view id) const;
  std::optional<platform::Color> SelectColorForKey(std::string_view id) const;
  // Replaces field `index` of an existing row that has that field; otherwise nothing.
  // (The system's own spelling.)
  void setObjecyForKey(std::string_view id, int32_t index, std::string value);

 protected:
  QMXOutLineData() = default;

 private:
  const Row* row(std::string_view id) const;
  std::optional<platform::Color> colorOfField(std::string_view id, int32_t index) const;
  void readRows(const platform::Value* system);

  platform::Array outlinelist_;
  std::map<std::string, Row, std::less<>> outlineCell_;
};
