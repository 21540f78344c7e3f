/*
 * Builds outline entries and their rows from a plist file, a ready dictionary or parallel lists of
 * titles and contents, then answers lookups by row id. Each factory fills two stores: outlinelist_
 * keeps the entries in order, and outlineCell_ maps an id to its fields. rowIdOfEntry leads from
 * an entry of the first to a row of the second. The single-field getters all go through
 * objectForKey, so a missing row, a short row and an empty field look the same to them.
 */
#include "Vantel/qmxtablelist/QMXOutLineData.h"

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"

using platform::Array;
using platform::Color;
using platform::Dictionary;
using platform::Value;

namespace {

// Fields of a generated row: id, title, four empty fields, the control descriptions, and
// (rows with buttons) three empty fields more.
QMXOutLineData::Row generatedRow(std::string id, const std::string& title, std::string controls, bool withButton) {
  // Counted from 0, the controls land in field 6, where controlTypeForKey looks for them; the
  // empty field 2 makes msgTypeForKey give 0.
  QMXOutLineData::Row row{std::move(id), title, "", "", "", "", std::move(controls)};
  // Ten fields in all, so setObjecyForKey can later fill field 9 (background) but not field 10
  // (selection), which does not exist here.
  if (withButton) row.insert(row.end(), {"", "", ""});
  return row;
}

std::string labelControl(const std::string& content) { return "QMXLabel=0^" + content + "^Left^15"; }

std::string buttonControl(int32_t tag, std::string_view image, bool on) {
  return platform::format("QMXButton=%d^^%@^^^Customer^15^%@", tag, image, on ? "1" : "0");
}

}  // namespace

std::shared_ptr<QMXOutLineData> QMXOutLineData::initWithFile(std::string_view listName) {
  if (listName.empty()) return nullptr;
  std::shared_ptr<QMXOutLineData> data(new QMXOutLineData());
  auto path = GetPathWithListName(listName, false);
  // Tried only when the first lookup gives no path. A file found there that cannot be read does
  // not lead here; the object then stays empty.
  if (!path) path = GetQmxBundlePlistPath(listName);
  if (!path) return data;
  if (auto dict = platform::PropertyList::dictionaryFromFile(*path)) {
    // The two keys are read independently: without a usable "tradelist" the rows are still loaded,
    // and the other way round.
    if (const Value* list = dict->find("tradelist"); list && list->asArray()) data->outlinelist_ = *list->asArray();
    data->readRows(dict->find("system"));
  }
  return data;
}

std::shared_ptr<QMXOutLineData> QMXOutLineData::initWithData(const Dictionary& dict) {
  std::shared_ptr<QMXOutLineData> data(new QMXOutLineData());
  if (const Value* list = dict.find("tradelist"); list && list->asArray()) data->outlinelist_ = *list->asArray();
  data->readRows(dict.find("system"));
  return data;
}

std::shared_ptr<QMXOutLineData> QMXOutLineData::initWithData(const std::vector<std::string>& titles,
                                                             const std::vector<std::string>& contents) {
  std::shared_ptr<QMXOutLineData> data(new QMXOutLineData());
  // The titles decide the count: a title without a content gets an empty one, and contents beyond
  // the last title are dropped.
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string id = std::to_string(i);
    data->outlinelist_.push_back(Dictionary{{"Image", id}, {"Expanded", "0"}, {"Show", "1"}});
    const std::string content = i < contents.size() ? contents[i] : std::string();
    data->outlineCell_[id] = generatedRow(id, titles[i], labelControl(content), false);
  }
  return data;
}

std::shared_ptr<QMXOutLineData> QMXOutLineData::initWithData(const std::vector<std::string>& titles,
                                                             const std::vector<std::string>& contents, int32_t tagBase,
                                                             bool bShowAdd) {
  std::shared_ptr<QMXOutLineData> data(new QMXOutLineData());
  const size_t count = titles.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string id = std::to_string(i + kButtonRowIdBase);
    data->outlinelist_.push_back(Dictionary{{"Image", id}, {"Expanded", "0"}, {"Show", "1"}});
    const std::string content = i < contents.size() ? contents[i] : std::string();
    const int32_t tag = tagBase + static_cast<int32_t>(i);
    std::string controls;
    // Tested before the last-row case, so a single title becomes the plain first row and not the
    // editor. With three titles, tagBase 100 and bShowAdd the tags are 0, 101 and 102; without
    // bShowAdd all three rows take the final branch, with tags 100, 101 and 102.
    if (i == 0 && bShowAdd) {
      controls = labelControl(content) + "#" + buttonControl(0, "", false);
    } else if (i + 1 == count && i > 0 && bShowAdd) {
      controls = "QMXEditorSys=2000^" + content + "^^Comm^16#" + buttonControl(tag, "QMXTradeSelectAccount.png", true);
    } else {
      controls = labelControl(content) + "#" + buttonControl(tag, "QMXBaseTextFieldClear.png", false);
    }
    data->outlineCell_[id] = generatedRow(id, titles[i], std::move(controls), true);
  }
  return data;
}

std::shared_ptr<QMXOutLineData> QMXOutLineData::initWithData(const std::vector<std::string>& titles,
                                                             const std::vector<std::string>& contents,
                                                             int32_t tagBase) {
  return initWithData(titles, contents, tagBase, true);
}

void QMXOutLineData::readRows(const Value* system) {
  // Cleared before the check, so a missing or unusable list leaves an empty table, not old rows.
  outlineCell_.clear();
  if (!system || !system->asArray()) return;
  for (const Value& line : *system->asArray()) {
    const std::string* text = line.asString();
    if (!text) continue;
    Row fields = platform::split(*text, "|");
    // A copy, because the id serves as the map key and also stays in field 0 of the stored row.
    // "7|Quotes||abc" is kept under "7" with title "Quotes", an empty message type and parameter
    // "abc".
    std::string id = fields.front();
    outlineCell_[std::move(id)] = std::move(fields);
  }
}

std::string QMXOutLineData::rowIdOfEntry(const Dictionary* entry) {
  const Value* value = entry ? entry->find("Image") : nullptr;
  if (!value) return {};
  if (const std::string* text = value->asString()) return *text;
  // A plist may hold the id as a number: 12 becomes "12" and so matches the text key of its row.
  return value->isNumber() ? value->description() : std::string();
}

const Value* QMXOutLineData::objectAtIndex(int64_t index) const {
  if (index < 0 || index >= OutlineCount()) return nullptr;
  // Points into outlinelist_, so it is valid only while this object lives.
  return &outlinelist_[static_cast<size_t>(index)];
}

const QMXOutLineData::Row* QMXOutLineData::row(std::string_view id) const {
  auto it = outlineCell_.find(id);
  return it == outlineCell_.end() ? nullptr : &it->second;
}

std::string QMXOutLineData::objectForKey(std::string_view id, int32_t index) const {
  const Row* fields = row(id);
  if (!fields || index < 0 || static_cast<size_t>(index) >= fields->size()) return {};
  return (*fields)[static_cast<size_t>(index)];
}

std::optional<QMXOutLineData::Row> QMXOutLineData::arrayForKey(std::string_view id) const {
  if (const Row* fields = row(id)) return *fields;
  return std::nullopt;
}

int32_t QMXOutLineData::msgTypeForKey(std::string_view id) const { return platform::intValue(objectForKey(id, 2)); }

std::optional<std::vector<std::string>> QMXOutLineData::controlTypeForKey(std::string_view id) const {
  const std::string field = objectForKey(id, 6);
  // Checked before splitting, so an unknown id gives nothing instead of a list made from empty
  // text.
  if (field.empty()) return std::nullopt;
  return platform::split(field, "#");
}

std::optional<Color> QMXOutLineData::colorOfField(std::string_view id, int32_t index) const {
  const std::string field = objectForKey(id, index);
  if (platform::hasSuffix(field, ".png")) {
    // A name ending in ".png" is settled here: when the image cannot be loaded there is no colour,
    // and the text is not tried as numbers.
    if (auto image = imageQmxNamed(field)) return Color::pattern(std::move(image));
    return std::nullopt;
  }
  const auto parts = platform::split(field, ",");
  // An absent field arrives as empty text and ends here too. "255,128,0" passes and gives about
  // 1.0, 0.5 and 0 at full opacity; parts after the third are ignored.
  if (parts.size() < 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) return std::nullopt;
  return Color::rgba(platform::intValue(parts[0]) / 255.0, platform::intValue(parts[1]) / 255.0,
                     platform::intValue(parts[2]) / 255.0, 1);
}

std::optional<Color> QMXOutLineData::BackColorForKey(std::string_view id) const { return colorOfField(id, 9); }

std::optional<Color> QMXOutLineData::SelectColorForKey(std::string_view id) const { return colorOfField(id, 10); }

void QMXOutLineData::setObjecyForKey(std::string_view id, int32_t index, std::string value) {
  // Looked up with find, since operator[] would add a row for an unknown id. Writing field 0
  // changes only the stored text: the row is still found under its old key.
  auto it = outlineCell_.find(id);
  if (it == outlineCell_.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return;
  it->second[static_cast<size_t>(index)] = std::move(value);
}
