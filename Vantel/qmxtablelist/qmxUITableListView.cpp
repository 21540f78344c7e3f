/*
 * Loads a menu tree into aylist_, feeds it to a platform table and turns taps into expansion,
 * selection or delegate calls. The three loaders build nodes, drop the hidden ones and end in
 * reloadData; the table then asks for counts, heights, headers and cells, and rows are looked up
 * again from section and row. Expansion and selection marks live in the nodes, so a change to them
 * shows after a reload. With bExpandALL_ on, a tap first tries to open or close the node; failing
 * that, it goes on to the delegate.
 */
#include "Vantel/qmxtablelist/qmxUITableListView.h"

#include <algorithm>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxStringPrivate.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxtablelist/qmxUITableListCellView.h"
#include "Vantel/qmxtablelist/qmxUITableListSectionView.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

using platform::Dictionary;
using platform::IndexPath;
using platform::Rect;
using platform::Value;

namespace {

constexpr double kRoundRadius = 10;

// The outline entries whose section the market menu leaves out.
constexpr std::string_view kSkippedMarketId = "10";
constexpr std::string_view kSkippedMarketTitle = "场内基金";

bool isPad() { return platform::Environment::current().isPad(); }

}  // namespace

std::shared_ptr<qmxUITableListView> qmxUITableListView::initWithFrame(const Rect& frame) {
  return View::create<qmxUITableListView>(frame);
}

// The table's frame starts at 0,0 because it is in the view's own coordinates, and it is inset at
// once since bRound_ starts out true. bExpandALL_ takes its default from the device here;
// setBExpandALL may change it later.
void qmxUITableListView::init(const Rect& frame) {
  View::init(frame);
  bExpandALL_ = isPad();
  const Rect b = Rect(0, 0, frame.width(), frame.height());
  tableview_ = platform::TableView::tableView(b.insetBy(kRoundInset, kRoundInset), platform::TableViewStyle::Plain);
  auto self = sharedAs<qmxUITableListView>();
  tableview_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
  tableview_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
  setBackgroundColor(qmxThemeBackgroundColorJY());
  tableview_->setBackgroundColor(qmxThemeBackgroundColorJY());
  tableview_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableview_->setBounces(false);
  // As a scroll view does on the device: rows never draw past the table's rounded edge.
  tableview_->setClipsToBounds(true);
  tableview_->layer().setCornerRadius(kRoundRadius);
  addSubview(tableview_);
}

// Fills the view, or leaves a margin of kRoundInset on each side when rounded: a 320 by 480 view
// gives a 300 by 460 table at 10,10.
void qmxUITableListView::placeTable() {
  if (!tableview_) return;
  const Rect b(0, 0, bounds().width(), bounds().height());
  tableview_->setFrame(bRound_ ? b.insetBy(kRoundInset, kRoundInset) : b);
}

void qmxUITableListView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  // The first frame arrives while the view is made, before its table exists.
  if (!tableview_) return;
  placeTable();
  tableview_->reloadData();
}

// The shape follows from bRound_ alone: a rounded table gets its inset frame and radius 10, a
// square one the full bounds and radius 0. After setBRound, this call is what brings both up to
// date.
void qmxUITableListView::reloadData() {
  tableview_->reloadData();
  placeTable();
  tableview_->layer().setCornerRadius(bRound_ ? kRoundRadius : 0);
}

void qmxUITableListView::setTableCornerRadius(double radius) {
  if (tableview_) tableview_->layer().setCornerRadius(radius);
  bRound_ = radius > 0;
}

void qmxUITableListView::setNFixBackColor(int32_t fix) {
  nFixBackColor_ = fix;
  // 0 is stored but leaves the colours now in use as they are.
  if (fix == 0) return;
  const platform::Color colour = qmxTechSetting::getInstance()->backgroundColor();
  setBackgroundColor(colour);
  tableview_->setBackgroundColor(colour);
}

bool qmxUITableListView::menuShouldHidden(std::string_view id) const {
  // Entries without an icon arrive here as an empty string and are kept, even if the hidden list
  // holds an empty string.
  if (id.empty()) return false;
  return std::any_of(ayHiddenList_.begin(), ayHiddenList_.end(),
                     [&](const std::string& hidden) { return platform::equalsIgnoringCase(hidden, id); });
}

void qmxUITableListView::setPlistfile(std::string_view file, std::string_view listname) {
  const auto dict = qmxUITableListInfo::loadMenuListFile(file);
  // The old sections go even when the file does not load, so a failed load shows an empty menu.
  aylist_.clear();
  if (dict) {
    const std::string& property = (*dict)["tableproperty"].stringOrEmpty();
    // A file without this entry leaves the earlier tableproperty_ in force, be it from another
    // file or from setTableproperty.
    if (!property.empty()) tableproperty_ = qmxNSMutableDictionarySeparatedByString(property, "|");
  }
  if (tableproperty_) {
    const std::string border = qmxValuedefault(*tableproperty_, Value(""), "bordercolor").stringOrEmpty();
    if (!border.empty()) tableview_->layer().setBorderColor(colorWithQmxRGBStr(border));
  }
  const Value* list = dict ? dict->find(listname) : nullptr;
  if (const platform::Array* items = list ? list->asArray() : nullptr) {
    for (const Value& item : *items) {
      auto node = qmxUITableListInfo::init();
      node->setBLocalTitle(bLocalTitle_);
      // The list's own name goes in as the first ancestor, so an item that names this list again
      // as its child list is cut off instead of building without end.
      node->setPlistfile(&*dict, item.stringOrEmpty(), {std::string(listname)});
      // A comment item yields a node that is not shown; it is dropped here along with the listed
      // identifiers.
      if (node->cellShow() && !menuShouldHidden(node->cellImageName().value_or(std::string())))
        aylist_.push_back(std::move(node));
    }
  }
  reloadData();
}

void qmxUITableListView::setAyListInfo(const platform::Array& dicts) {
  aylist_.clear();
  // The identifiers are split once for the whole load and compared as exact text: "a|b" hides a
  // and b, but not A.
  const std::vector<std::string> hidden = platform::split(nsHiddenMenuID_, "|");
  for (const Value& value : dicts) {
    const Dictionary* dict = value.asDictionary();
    if (!dict) continue;
    auto node = qmxUITableListInfo::init();
    node->setBLocalTitle(bLocalTitle_);
    node->setQmxTableDictionary(*dict);
    const auto& image = node->cellImageName();
    const bool isHidden = image && std::find(hidden.begin(), hidden.end(), *image) != hidden.end();
    if (node->cellShow() && !isHidden) aylist_.push_back(std::move(node));
  }
  reloadData();
}

// Unlike the other two loaders, this one does not clear aylist_, so a second call adds its
// sections after those present. The outline data is replaced, however, and marketChoice looks up
// every section in the newest data.
void qmxUITableListView::setMarketMenu(std::string_view name) {
  if (name.empty()) return;
  qmxOutlineData_ = QMXOutLineData::initWithFile(name);
  for (const Value& value : qmxOutlineData_->Outlinelist()) {
    const Dictionary* entry = value.asDictionary();
    const std::string id = QMXOutLineData::rowIdOfEntry(entry);
    // Both id and title must match: an entry with id 10 under another title stays in the menu.
    if (id == kSkippedMarketId && qmxOutlineData_->titleForKey(id) == kSkippedMarketTitle) continue;
    auto node = qmxUITableListInfo::init();
    node->setBLocalTitle(bLocalTitle_);
    // Row id 7, for instance, becomes qmximage_7. The name is set before the entry is read, so
    // setMarketMenu starts from a node that already has it.
    node->setCellImageName(platform::format("qmximage_%@", id));
    node->setMarketMenu(entry, *qmxOutlineData_);
    if (node->cellShow()) aylist_.push_back(std::move(node));
  }
  reloadData();
}

// The last section's bottom edge is where the menu's content ends, so the result changes as
// sections open and close.
double qmxUITableListView::getShowMaxHeight() {
  if (aylist_.empty()) return 0;
  return tableview_->rectForSection(static_cast<int64_t>(aylist_.size()) - 1).maxY();
}

qmxUITableListView::Node qmxUITableListView::sectionNode(int64_t section) const {
  if (section < 0 || section >= static_cast<int64_t>(aylist_.size())) return nullptr;
  return aylist_[static_cast<size_t>(section)];
}

qmxUITableListView::Node qmxUITableListView::rowNode(const IndexPath& indexPath) const {
  const Node section = sectionNode(indexPath.section);
  if (!section) return nullptr;
  // childAtIndex may change the index it is given, so it gets a copy and the table's index path
  // stays as it was.
  int64_t row = indexPath.row;
  return section->childAtIndex(&row);
}

// A missing property or key, 0 or a negative number gives 44; "CellHeight=50" gives 50.
double qmxUITableListView::propertyHeight(std::string_view key) const {
  const Value* value = qmxObjectForKey(tableproperty_ ? &*tableproperty_ : nullptr, key);
  const double height = value ? value->doubleValue() : 0;
  return height > 0 ? height : kDefaultHeight;
}

int64_t qmxUITableListView::numberOfSectionsInTableView(platform::TableView&) {
  return static_cast<int64_t>(aylist_.size());
}

int64_t qmxUITableListView::tableView_numberOfRowsInSection(platform::TableView&, int64_t section) {
  const Node node = sectionNode(section);
  // A collapsed section reports no rows whatever its tree holds. An open one leaves itself out of
  // the count, because its header already stands for it.
  return node && node->cellExpand() ? node->getShowChildCount(false) : 0;
}

std::optional<double> qmxUITableListView::tableView_heightForHeaderInSection(platform::TableView&, int64_t) {
  // Stored as well as returned: tableView_viewForHeaderInSection takes the header's frame height
  // from this field, which is 0 until the first height question.
  sectionheight_ = propertyHeight("SectionHeight");
  return sectionheight_;
}

std::optional<double> qmxUITableListView::tableView_heightForRowAtIndexPath(platform::TableView&, const IndexPath&) {
  return propertyHeight("CellHeight");
}

std::optional<int64_t> qmxUITableListView::tableView_indentationLevelForRowAtIndexPath(platform::TableView&,
                                                                                     const IndexPath& indexPath) {
  const Node node = rowNode(indexPath);
  return node ? node->cellLevel() : 1;
}

std::shared_ptr<platform::View> qmxUITableListView::tableView_viewForHeaderInSection(platform::TableView& tableView,
                                                                                     int64_t section) {
  auto header = qmxUITableListSectionView::initWithFrame(Rect(0, 0, bounds().width(), sectionheight_),
                                                         isMarketMenu_ ? 1 : 0);
  if (tableproperty_) header->setSectionProperty(tableproperty_);
  // The header reads its open flag from the node, which brings the two back in step after a
  // reload. It gets this view as a weak delegate, so a header does not keep the view alive.
  header->setListInfo(sectionNode(section), section, sharedAs<qmxUITableListView>());
  header->cellview()->setBackgroundColor(tableView.backgroundColor());
  return header;
}

std::shared_ptr<platform::TableViewCell> qmxUITableListView::tableView_cellForRowAtIndexPath(
    platform::TableView& tableView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<qmxUITableListCellView>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    // Property, background and theme variant are set once, when the cell is made; a reused cell
    // keeps them and has just its node content replaced below.
    cell = qmxUITableListCellView::initWithStyle(platform::TableViewCellStyle::Subtitle, kCellIdentifier);
    if (tableproperty_) cell->setCellproperty(tableproperty_);
    cell->setBackgroundColor(platform::Color::clear());
    cell->setNType(isMarketMenu_ ? 1 : 0);
  }
  if (const Node node = rowNode(indexPath)) {
    // A node without an icon passes "" so a reused cell does not keep the icon of the row
    // it showed before.
    cell->setCellInfo(node->cellTitle(), node->cellImageName().value_or(std::string()), std::nullopt, node);
  }
  return cell;
}

// The count is taken on both sides of the flip, so opening and closing both return true for a node
// with visible children. A leaf counts 0 twice and returns false, which lets its tap go on to the
// delegate.
bool qmxUITableListView::toggleExpand(const Node& node) {
  if (!node) return false;
  const bool before = node->getShowChildCount(false) > 0;
  node->setCellExpand(!node->cellExpand());
  return before || node->getShowChildCount(false) > 0;
}

std::optional<std::pair<int64_t, std::string>> qmxUITableListView::menuItem(const Node& node) {
  if (!node || !node->cellInfo()) return std::nullopt;
  const Value* type = node->cellInfo()->find("qmxiconmsgtype");
  const Value* init = node->cellInfo()->find("qmxiconinit");
  if (!type || !init) return std::nullopt;
  return std::make_pair(static_cast<int64_t>(type->intValue()), init->stringOrEmpty());
}

qmxUITableListView::MarketChoice qmxUITableListView::marketChoice(const Node& node) const {
  MarketChoice choice;
  // Without a node or outline data the choice stays at message type 0, an empty parameter and no
  // row, and the callers pass it on in that form.
  if (!node || !qmxOutlineData_) return choice;
  const std::string id = QMXOutLineData::rowIdOfEntry(node->cellInfo() ? &*node->cellInfo() : nullptr);
  choice.msgType = qmxOutlineData_->msgTypeForKey(id);
  choice.param = qmxOutlineData_->nsParamForKey(id);
  choice.row = qmxOutlineData_->arrayForKey(id);
  return choice;
}

void qmxUITableListView::cancelAllSections() {
  for (const Node& section : std::vector(aylist_)) CancelSelected(section);
}

void qmxUITableListView::markSelected(const Node& node) {
  // Marks left on leaves by an earlier choice go first; a null node then leaves the leaves
  // unmarked.
  cancelAllSections();
  if (node) node->setBSelected(true);
}

void qmxUITableListView::tableView_didSelectRowAtIndexPath(platform::TableView&, const IndexPath& indexPath) {
  // The delegate may drop the view while it is told.
  auto self = sharedAs<qmxUITableListView>();
  const Node node = rowNode(indexPath);
  if (node) nsSelectedTitle_ = node->cellTitle();
  // The order of the checks matters: the && keeps toggleExpand from touching the node when
  // in-place expansion is off, and a node that opened or closed here is not reported as chosen.
  if (bExpandALL_ && toggleExpand(node)) {
    reloadData();
    return;
  }
  auto delegate = qmxdelegate_.lock();
  if (isMarketMenu_ && delegate && delegate->implementsDealWithMenu()) {
    const MarketChoice choice = marketChoice(node);
    delegate->DealWithMenu(choice.msgType, choice.param, choice.row);
    markSelected(node);
    reloadData();
    return;
  }
  if (!delegate) return;
  if (takenByMessageType(*delegate, node, true)) return;
  delegate->qmxUITableListView_didSelectCell(*this, node);
}

void qmxUITableListView::sectionHeaderView_sectionOpened(qmxUITableListSectionView&, int64_t section) {
  auto self = sharedAs<qmxUITableListView>();
  const Node node = sectionNode(section);
  if (node) nsSelectedTitle_ = node->cellTitle();
  if (bExpandALL_ && toggleExpand(node)) {
    reloadData();
    // The reload has to come first so that the table knows the new rows; row 0 is the section's
    // first visible child.
    tableview_->scrollToRowAtIndexPath(IndexPath{section, 0}, platform::TableViewScrollPosition::Middle, true);
    return;
  }
  auto delegate = qmxdelegate_.lock();
  if (isMarketMenu_ && delegate && delegate->implementsDealWithMenu()) {
    const MarketChoice choice = marketChoice(node);
    // The mark is set and, on a tablet, drawn before the delegate acts, whereas a row tap calls
    // DealWithMenu first.
    markSelected(node);
    if (isPad()) reloadData();
    delegate->DealWithMenu(choice.msgType, choice.param, choice.row);
    return;
  }
  if (!delegate) return;
  // On a phone a taken section is not reloaded here, so unless the delegate reloads, the same
  // header stays flipped and its next tap arrives as a close.
  if (takenByMessageType(*delegate, node, isPad())) return;
  delegate->qmxUITableListView_didSelectSection(*this, node);
}

void qmxUITableListView::sectionHeaderView_sectionClosed(qmxUITableListSectionView&, int64_t section) {
  auto self = sharedAs<qmxUITableListView>();
  const Node node = sectionNode(section);
  // A leaf section can arrive here too, since its header flips on every tap. It fails the toggle
  // and is offered to the delegate by message type, but nsSelectedTitle_ stays unchanged and
  // DealWithMenu is not used.
  if (bExpandALL_ && toggleExpand(node)) {
    reloadData();
    return;
  }
  auto delegate = qmxdelegate_.lock();
  if (!delegate) return;
  if (takenByMessageType(*delegate, node, true)) return;
  delegate->qmxUITableListView_didSelectSection(*this, node);
}

bool qmxUITableListView::takenByMessageType(qmxUITableListViewDelegate& delegate, const Node& node, bool reload) {
  const auto item = menuItem(node);
  // False means that the node has no complete menu item or that the delegate declined it; the
  // caller then reports a plain selection. Marking waits for acceptance, so a declined node leaves
  // the earlier marks alone.
  if (!item || !delegate.qmxUITableListView_withMsgType(*this, item->first, item->second)) return false;
  markSelected(node);
  if (reload) reloadData();
  return true;
}

void qmxUITableListView::CancelSelected(const Node& node) {
  if (!node) return;
  if (node->cellayChild().empty()) {
    node->setBSelected(false);
    return;
  }
  for (const Node& child : node->cellayChild()) CancelSelected(child);
}

bool qmxUITableListView::matchesMsgType(const qmxUITableListInfo& node, int64_t msgType) const {
  // A node without the key has no message type; it matches none, 0 included.
  const Value* key = node.cellInfo() ? node.cellInfo()->find(isMarketMenu_ ? "Image" : "qmxiconmsgtype") : nullptr;
  // In a market menu the row id itself is compared, so an "Image" of 12 matches message type 12.
  return key && key->intValue() == msgType;
}

qmxUITableListView::Node qmxUITableListView::searchTableListInfo(const Node& node, int64_t msgType) {
  if (!node) return nullptr;
  // With in-place expansion off, or at a leaf, the node itself is the one candidate and nothing
  // below it is looked at.
  if (!bExpandALL_ || node->cellayChild().empty()) return matchesMsgType(*node, msgType) ? node : nullptr;
  for (const Node& child : node->cellayChild()) {
    Node hit;
    if (!child->cellayChild().empty()) {
      hit = searchTableListInfo(child, msgType);
    } else if (matchesMsgType(*child, msgType)) {
      hit = child;
    }
    if (hit) {
      // This runs as the recursion returns: for section A holding B holding the matching leaf, B
      // is expanded first and then A. Branches without a match keep their state.
      node->setCellExpand(true);
      return hit;
    }
  }
  return nullptr;
}

void qmxUITableListView::SetMsgType(int64_t msgType) {
  auto self = sharedAs<qmxUITableListView>();
  cancelAllSections();
  Node hit;
  for (const Node& section : std::vector(aylist_)) {
    // The first match in menu order wins, and stopping there keeps later sections from being
    // expanded.
    if ((hit = searchTableListInfo(section, msgType))) break;
  }
  if (hit) {
    CancelSelected(hit);
    hit->setBSelected(true);
    nsSelectedTitle_ = hit->cellTitle();
  }
  auto delegate = qmxdelegate_.lock();
  // No item string is passed, unlike for a tap, and the answer is ignored. The delegate is told
  // even when no entry matched; a market menu then also gets the empty choice.
  if (delegate) (void)delegate->qmxUITableListView_withMsgType(*this, msgType, std::nullopt);
  if (isMarketMenu_ && delegate && delegate->implementsDealWithMenu()) {
    const MarketChoice choice = marketChoice(hit);
    delegate->DealWithMenu(choice.msgType, choice.param, choice.row);
  }
  reloadData();
}

void qmxUITableListView::CancelSelectedWithID(int64_t msgType) {
  for (const Node& section : std::vector(aylist_)) {
    // Stops at the first match: a later entry with the same message type keeps its mark.
    if (Node hit = searchTableListInfo(section, msgType)) {
      CancelSelected(hit);
      return;
    }
  }
}
