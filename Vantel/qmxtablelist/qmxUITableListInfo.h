#pragma once
// qmxUITableListInfo: one node of the expandable menu tree of the menu list view. A
// top-level node is a section; the visible descendants of an expanded section are its
// rows. A node builds its own subtree from one of three sources:
//
// Menu item string: "icon|title|message type|child list|value", parsed into cellInfo
// ("qmxiconname" ... "qmxiconvalue" for the fields present, "qmxiconinit" the whole
// string). An empty string or one beginning with ";" is a comment: a hidden node.
//
// Menu list file "<name>.plist": a dictionary of list names to arrays of menu item
// strings; an item's field 3 names the list of its children. The documents copy is used
// when it loads as a non-empty dictionary, else the resource bundle's "plist" copy. The
// lists are meant to form a tree. A list that names itself or one of its ancestors, or a
// path of more than kMaxListDepth lists, would build without end: the node that names such
// a list gets no children, and the cut is written to the log.
//
// Menu dictionary: "Show", "Expanded" (boolean text), "Image", "MenuTitle", "MenuData"
// (a menu item string), "Level" (integer text) and "children" (menu dictionaries). The
// four texts count only when they are non-empty strings; any other value is absent.
// A node whose "MenuData" ends in the field "F" (any case) is hidden.
//
// Outline entry of a market menu (QMXOutLineData): "Image" (row id), "Show",
// "Expanded", "Level", "children"; the title comes from the outline row.
//
// A hidden node is never kept in its parent's child list. The node is plain data: it
// draws nothing and announces no change. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

class QMXOutLineData;

class qmxUITableListInfo : public platform::Object {
 public:
  QMX_OBJECT(qmxUITableListInfo, platform::Object)

  using Children = std::vector<std::shared_ptr<qmxUITableListInfo>>;

  // Most child lists one path through a menu list file may pass; a deeper list is not
  // followed.
  static constexpr size_t kMaxListDepth = 64;

  // Hidden, collapsed, level 1, no title, image, description or children; localised
  // titles on.
  static std::shared_ptr<qmxUITableListInfo> init();

  // The menu list file of that name: the documents copy when it loads as a non-empty
  // dictionary, else the resource bundle's; nothing when neither does.
  static std::optional<platform::Dictionary> loadMenuListFile(std::string_view fileName);

  void setQmxTableDictionary(const platform::Dictionary& dict);
  // The node from the item, its children from the file's lists (none without a file).
  void setPlistfile(std::string_view fileName, std::string_view listValue);
  // The same for a node of the list `ancestors.back()` of an already loaded file, with the
  // lists the path has passed (the list view's top list first).
  void setPlistfile(const platform::Dictionary* file, std::string_view listValue, std::vector<std::string> ancestors);
  void setMarketMenu(const platform::Dictionary* entry, const QMXOutLineData& data);
  // Children from menu item strings, without a file (so without grandchildren).
  void setAyValueChild(const std::vector<std::string>& items);
  void setAyNSDictionaryChild(const platform::Array* dicts);

  // The visible nodes at and below this one (itself only when `countSelf`).
  int32_t getShowChildCount(bool countSelf) const;
  // The node shown at row *index below this node (depth-first pre-order of the visible
  // descendants of expanded nodes), or nothing. An index past the rows is reduced by
  // their count.
  std::shared_ptr<qmxUITableListInfo> childAtIndex(int64_t* index) const;

  // The title to show: the localised title of the message type when there is one and
  // bLocalTitle is on, else the stored title, else "".
  std::string cellTitle() const;
  const std::optional<std::string>& storedTitle() const { return cellTitle_; }
  void setCellTitle(std::optional<std::string> title) { cellTitle_ = std::move(title); }

  bool cellShow() const { return cellShow_; }
  void setCellShow(bool show) { cellShow_ = show; }
  bool cellExpand() const { return cellExpand_; }
  void setCellExpand(bool expand) { cellExpand_ = expand; }
  int32_t cellLevel() const { return cellLevel_; }
  void setCellLevel(int32_t level) { cellLevel_ = level; }
  const std::optional<std::string>& cellImageName() const { return cellImageName_; }
  void setCellImageName(std::optional<std::string> name) { cellImageName_ = std::move(name); }
  const std::optional<platform::Dictionary>& cellInfo() const { return cellInfo_; }
  void setCellInfo(std::optional<platform::Dictionary> info) { cellInfo_ = std::move(info); }
  const Children& cellayChild() const { return cellayChild_; }
  void setCellayChild(Children children) { cellayChild_ = std::move(children); }
  bool bSelected() const { return bSelected_; }
  void setBSelected(bool selected) { bSelected_ = selected; }
  bool bLocalTitle() const { return bLocalTitle_; }
  void setBLocalTitle(bool local) { bLocalTitle_ = local; }

 protected:
  qmxUITableListInfo() = default;

 private:
  // Parses the item into this node; false for a comment (the node is then hidden).
  bool takeItem(std::string_view item);
  void hide();

  bool cellShow_ = false;
  bool cellExpand_ = false;
  int32_t cellLevel_ = 1;
  std::optional<std::string> cellImageName_;
  std::optional<std::string> cellTitle_;
  std::optional<platform::Dictionary> cellInfo_;
  Children cellayChild_;
  bool bSelected_ = false;
  bool bLocalTitle_ = true;
};
