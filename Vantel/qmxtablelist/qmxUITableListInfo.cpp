/*
 * Builds a tree of menu nodes from list file entries, nested dictionaries, plain item strings or a
 * market menu, and then serves it as flat rows. The loaders drop the old children, create new
 * nodes recursively and keep a child if its show flag is set once it has loaded. getShowChildCount
 * and childAtIndex turn the tree into rows from the show and expand flags; they have to follow the
 * same rules, because a row index has meaning only against that count.
 */
#include "Vantel/qmxtablelist/qmxUITableListInfo.h"

#include <algorithm>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxStringPrivate.h"
#include "Vantel/foundation/GetTitleByID.h"
#include "Vantel/qmxtablelist/QMXOutLineData.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// A menu dictionary's text value: only a non-empty string counts.
const std::string* nonEmptyText(const Dictionary& dict, std::string_view key) {
  // The pointer returned points into `dict`, so it must not outlive the dictionary or a change to
  // it.
  const Value* value = dict.find(key);
  const std::string* text = value ? value->asString() : nullptr;
  return text && !text->empty() ? text : nullptr;
}

// Unlike nonEmptyText, this keeps an empty string, so a caller can tell an empty text from a
// missing one.
std::optional<std::string> textOf(const Dictionary& dict, std::string_view key) {
  const Value* value = dict.find(key);
  if (value && value->asString()) return *value->asString();
  return std::nullopt;
}

void logCut(std::string_view why, const std::vector<std::string>& ancestors, std::string_view list) {
  // With ancestors A and B and the list A, the message ends in "A > B > A", which shows the loop.
  std::string path = platform::join(ancestors, " > ");
  const std::string message = platform::format("menu list %@ not followed (%@): %@ > %@", list, why, path, list);
  qmxWriteLogEntry(__FILE__, __func__, __LINE__, message);
  // The log entry is written in any case; this bit of the level governs just the console copy.
  if (g_qmxLogLevel & 0x02) qmxConsoleLog(message);
}

}  // namespace

std::shared_ptr<qmxUITableListInfo> qmxUITableListInfo::init() {
  return std::shared_ptr<qmxUITableListInfo>(new qmxUITableListInfo());
}

std::optional<Dictionary> qmxUITableListInfo::loadMenuListFile(std::string_view fileName) {
  if (fileName.empty()) return std::nullopt;
  // A documents copy left empty (or of another kind) gives way to the shipped copy.
  if (auto path = GetPathWithListName(fileName, false)) {
    auto dict = platform::PropertyList::dictionaryFromFile(*path);
    if (dict && !dict->empty()) return dict;
  }
  if (auto path = GetQmxBundlePlistPath(fileName)) {
    auto dict = platform::PropertyList::dictionaryFromFile(*path);
    if (dict && !dict->empty()) return dict;
  }
  return std::nullopt;
}

void qmxUITableListInfo::hide() {
  cellShow_ = false;
  cellExpand_ = false;
  cellImageName_ = std::string();
  cellTitle_ = std::string();
}

bool qmxUITableListInfo::takeItem(std::string_view item) {
  // Cleared before parsing, so a node that fails to parse does not keep children from an earlier
  // load.
  cellayChild_.clear();
  cellInfo_ = qmxPropertySeparatedByString(item, "|");
  if (!cellInfo_) {
    hide();
    return false;
  }
  cellShow_ = true;
  cellExpand_ = false;
  cellImageName_ = textOf(*cellInfo_, "qmxiconname");
  cellTitle_ = textOf(*cellInfo_, "qmxicontitle");
  return true;
}

void qmxUITableListInfo::setPlistfile(std::string_view fileName, std::string_view listValue) {
  // The item is taken before the file is looked at, so the node still shows its own title when the
  // file is missing.
  if (!takeItem(listValue) || fileName.empty()) return;
  const auto file = loadMenuListFile(fileName);
  if (!file) return;
  // The file is read once here, and the whole recursion shares it through the pointer.
  setPlistfile(&*file, listValue, {});
}

void qmxUITableListInfo::setPlistfile(const Dictionary* file, std::string_view listValue,
                                      std::vector<std::string> ancestors) {
  if (!takeItem(listValue) || !file) return;
  const auto child = textOf(*cellInfo_, "qmxiconchild");
  if (!child) return;
  const Value* list = file->find(*child);
  if (!list || !list->asArray()) return;
  // Without this check, a list with an entry that names the same list again would recurse until
  // the depth limit. The node itself stays visible, just without children.
  if (std::find(ancestors.begin(), ancestors.end(), *child) != ancestors.end()) {
    logCut("it is its own ancestor", ancestors, *child);
    return;
  }
  // Bounds the nesting for long chains of different lists, which the check above lets through.
  if (ancestors.size() >= kMaxListDepth) {
    logCut("too deep", ancestors, *child);
    return;
  }
  // `ancestors` is this call's own copy, so two sibling entries may both name the same list
  // without being taken for a loop.
  ancestors.push_back(*child);
  for (const Value& entry : *list->asArray()) {
    auto node = init();
    // The level has to be set before the node loads, since its own children are numbered from it.
    node->setCellLevel(cellLevel_ + 1);
    node->setPlistfile(file, entry.stringOrEmpty(), ancestors);
    // A hidden node is dropped together with everything under it.
    if (node->cellShow()) cellayChild_.push_back(std::move(node));
  }
}

void qmxUITableListInfo::setQmxTableDictionary(const Dictionary& dict) {
  const std::string* show = nonEmptyText(dict, "Show");
  cellShow_ = show && platform::boolValue(*show);
  // Text is required here: a missing or empty "Show" leaves the node hidden.
  const std::string* expand = nonEmptyText(dict, "Expanded");
  cellExpand_ = expand && platform::boolValue(*expand);
  cellImageName_ = textOf(dict, "Image");
  cellTitle_ = textOf(dict, "MenuTitle");
  if (const std::string* data = nonEmptyText(dict, "MenuData")) {
    cellInfo_ = qmxPropertySeparatedByString(*data, "|");
    // The title inside "MenuData" replaces "MenuTitle", even when the data holds no title.
    cellTitle_ = cellInfo_ ? textOf(*cellInfo_, "qmxicontitle") : std::nullopt;
    const auto fields = platform::split(*data, "|");
    // This has to follow the reading of "Show", because a last field "F" or "f" hides a node that
    // "Show" made visible.
    if (platform::equalsIgnoringCase(fields.back(), "F")) cellShow_ = false;
  } else {
    cellInfo_.reset();
  }
  const std::string* level = nonEmptyText(dict, "Level");
  cellLevel_ = level ? platform::intValue(*level) : 0;
  const Value* children = dict.find("children");
  // A missing "children" array is passed on as null, which clears the old children.
  setAyNSDictionaryChild(children ? children->asArray() : nullptr);
}

void qmxUITableListInfo::setAyNSDictionaryChild(const Array* dicts) {
  cellayChild_.clear();
  if (!dicts) return;
  for (const Value& value : *dicts) {
    const Dictionary* dict = value.asDictionary();
    if (!dict) continue;
    auto node = init();
    node->setCellLevel(cellLevel_ + 1);
    node->setQmxTableDictionary(*dict);
    if (node->cellShow()) cellayChild_.push_back(std::move(node));
  }
}

void qmxUITableListInfo::setAyValueChild(const std::vector<std::string>& items) {
  cellayChild_.clear();
  for (const std::string& item : items) {
    auto node = init();
    node->setCellLevel(cellLevel_ + 1);
    // The empty file name stops the load after the item's own fields, so these nodes are leaves.
    node->setPlistfile(std::string_view(), item);
    if (node->cellShow()) cellayChild_.push_back(std::move(node));
  }
}

void qmxUITableListInfo::setMarketMenu(const Dictionary* entry, const QMXOutLineData& data) {
  cellayChild_.clear();
  cellInfo_ = entry ? std::optional<Dictionary>(*entry) : std::nullopt;
  if (!entry || entry->empty()) {
    hide();
    return;
  }
  cellShow_ = (*entry)["Show"].boolValue();
  cellExpand_ = (*entry)["Expanded"].boolValue();
  // The title comes from `data` by the entry's row id, not from a text in the entry.
  cellTitle_ = data.titleForKey(QMXOutLineData::rowIdOfEntry(entry));
  const Array* children = (*entry)["children"].asArray();
  if (!children) return;
  for (const Value& value : *children) {
    const Dictionary* child = value.asDictionary();
    if (!child) continue;
    auto node = init();
    // Here the level is read from the child entry instead of being counted from the parent.
    node->setCellLevel((*child)["Level"].intValue());
    node->setMarketMenu(child, data);
    if (node->cellShow()) cellayChild_.push_back(std::move(node));
  }
}

// An expanded node with a closed child B and an expanded child A holding two closed children
// counts 1 + 1 + 2 = 4, or 5 with itself. A hidden node counts 0 whatever its children are.
int32_t qmxUITableListInfo::getShowChildCount(bool countSelf) const {
  if (!cellShow_) return 0;
  int32_t count = countSelf ? 1 : 0;
  if (!cellExpand_) return count;
  for (const auto& child : cellayChild_) count += child->getShowChildCount(true);
  return count;
}

// Rows are counted depth first from 0, with this node left out. On a hit *index is unchanged; when
// the index lies past this subtree, its row count is subtracted, so the caller can go on with the
// next sibling.
std::shared_ptr<qmxUITableListInfo> qmxUITableListInfo::childAtIndex(int64_t* index) const {
  if (!index || !cellExpand_ || !cellShow_ || cellayChild_.empty()) return nullptr;
  const int64_t rows = getShowChildCount(false);
  if (*index >= rows) {
    *index -= rows;
    return nullptr;
  }
  int64_t k = *index;
  for (const auto& child : cellayChild_) {
    if (!child->cellShow()) continue;
    // One step is used up for the child's own row before its subtree is searched. In the tree of
    // four rows with A first, index 3 goes to 2 at A, A's two rows bring it to 0, and B takes it
    // to -1 and is returned.
    if (--k < 0) return child;
    if (auto hit = child->childAtIndex(&k)) return hit;
  }
  return nullptr;
}

std::string qmxUITableListInfo::cellTitle() const {
  if (cellInfo_ && bLocalTitle_) {
    const Value* type = cellInfo_->find("qmxiconmsgtype");
    // The title is looked up at each call and not stored, with id 0 when the entry has no type. An
    // empty result falls back to the loaded title.
    auto local = GetTitleByID(type ? type->intValue() : 0);
    if (local && !local->empty()) return *local;
  }
  return cellTitle_.value_or(std::string());
}
