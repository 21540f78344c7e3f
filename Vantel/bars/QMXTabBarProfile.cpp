/*
 * Loads the page list and bar settings of the current skin and answers lookups on them. A load
 * first resets everything, then picks the list by skin, builds the pages and finally copies the
 * settings. Status numbers come from a separate file and are joined to pages by profile position,
 * both during a load and when they alone are refreshed. Lookups return an index or -1, which
 * pageAt accepts.
 */
#include "Vantel/bars/QMXTabBarProfile.h"

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"

std::shared_ptr<QMXTabBarProfile> g_pQMXTabBarProfile;

namespace {

int intOf(const platform::Dictionary& dict, std::string_view key) {
  const platform::Value* v = dict.find(key);
  return v ? v->intValue() : 0;
}

// Treats missing, non-string and empty values alike. The pointer refers into the dictionary and
// must not outlive it.
const std::string* nonEmptyString(const platform::Dictionary& dict, std::string_view key) {
  const platform::Value* v = dict.find(key);
  const std::string* s = v ? v->asString() : nullptr;
  return s && !s->empty() ? s : nullptr;
}

}  // namespace

void QMXTabBarProfile::DefaultValue() {
  nDrawName_ = 0;
  // Both name colours and the display limit default to -1, which differs from the 0 they have in a
  // new object and from the 0 a loaded list gives for a missing key.
  nDrawNameColor_ = -1;
  nDrawNameColorSel_ = -1;
  nAutoLayout_ = 0;
  nMaxDisplay_ = -1;
  nHandleMove_ = 0;
  nFixedIconWidth_ = 0;
  nDrawIconStyle_ = 0;
  nDrawSelectedStyle_ = 0;
  nDrawMiddleLine_ = 0;
  nMarginHead_ = 0;
  nMarginTail_ = 0;
  nMarginHeadEx_ = 0;
  nMarginTailEx_ = 0;
  nSeperator_ = 0;
  nSeperatorColor_ = 0;
}

std::string_view QMXTabBarProfile::ListNameOfSkin(int skin) {
  if (skin == 0) return kBlackListName;
  if (skin == 1) return kWhiteListName;
  return {};
}

std::optional<platform::Dictionary> QMXTabBarProfile::ReadTabStatusFile() {
  const std::string path = qmxHttpPrivate::qmxHttpfilepath(kTabStatusFile);
  if (path.empty()) return std::nullopt;
  return platform::PropertyList::dictionaryFromFile(path);
}

namespace {

// A page the host listed itself has no profile position: its place in the list stands in.
int32_t statusOf(const std::optional<platform::Dictionary>& status, const QMXPageInfoItem& page, size_t listIndex) {
  if (!status) return 0;
  const int64_t position = page.nProfileIndex() >= 0 ? page.nProfileIndex() : static_cast<int64_t>(listIndex);
  // Positions count from 0 and the file's keys from 1, so position 2 reads "tab3".
  const platform::Value* v = status->find("tab" + std::to_string(position + 1));
  return v ? v->intValue() : 0;
}

}  // namespace

void QMXTabBarProfile::ReadTabStatus() {
  // The file is read once for the whole list, so all pages get numbers from the same state of it.
  // When it cannot be read, old numbers are reset to 0 rather than kept.
  const std::optional<platform::Dictionary> status = ReadTabStatusFile();
  for (size_t i = 0; i < ayTabBarItem_.size(); ++i) ayTabBarItem_[i]->setNStatus(statusOf(status, *ayTabBarItem_[i], i));
}

void QMXTabBarProfile::LoadTabBarItem() {
  // Clearing comes before the checks, so each early return below leaves an empty list and
  // defaults, with nothing left over from the previous skin.
  imgHight_.reset();
  ayTabBarItem_.clear();
  DefaultValue();
  if (!g_pSystermConfig) return;
  const std::string_view listName = ListNameOfSkin(g_nSkinType.load());
  if (listName.empty()) return;
  const std::optional<platform::Dictionary> dict = GetDictByListName(listName);
  if (!dict) return;
  const platform::Value* toolbar = dict->find("qmxToolbar");
  const platform::Array* entries = toolbar ? toolbar->asArray() : nullptr;
  if (!entries || entries->empty()) return;

  const std::optional<platform::Dictionary> status = ReadTabStatusFile();
  for (size_t i = 0; i < entries->size(); ++i) {
    const platform::Dictionary* entry = (*entries)[i].asDictionary();
    const std::string* item = entry ? nonEmptyString(*entry, "qmxToolbarItem") : nullptr;
    auto page = item ? QMXPageInfoItem::CreateByString(*item) : nullptr;
    // An entry that is no dictionary or has no item text is dropped without ending the load.
    if (!page) continue;
    // The index is that of the entry, not of the page in the finished list. If the second of three
    // entries is skipped, the third becomes page 1 of the list but keeps position 2 and so still
    // reads "tab3".
    page->setNProfileIndex(static_cast<int64_t>(i));
    page->setNStatus(statusOf(status, *page, i));
    ayTabBarItem_.push_back(std::move(page));
  }

  // From here a missing key overwrites the default with 0, so "MaxDisplay" goes from -1 to 0. This
  // happens even if none of the entries gave a page.
  nDrawName_ = intOf(*dict, "DrawName");
  nDrawNameColor_ = intOf(*dict, "DrawNameColor");
  nDrawNameColorSel_ = intOf(*dict, "DrawNameColorSel");
  nAutoLayout_ = intOf(*dict, "AutoLayout");
  nMaxDisplay_ = intOf(*dict, "MaxDisplay");
  nHandleMove_ = intOf(*dict, "HandleMove");
  nFixedIconWidth_ = intOf(*dict, "FixedIconWidth");
  nDrawIconStyle_ = intOf(*dict, "DrawIconStyle");
  nDrawSelectedStyle_ = intOf(*dict, "DrawSelectedStyle");
  nDrawMiddleLine_ = intOf(*dict, "DrawMiddleLine");
  nMarginHead_ = intOf(*dict, "MarginHead");
  nMarginTail_ = intOf(*dict, "MarginTail");
  nMarginHeadEx_ = intOf(*dict, "MarginHeadEx");
  nMarginTailEx_ = intOf(*dict, "MarginTailEx");
  nSeperator_ = intOf(*dict, "ShowSeperator");
  // Unlike the integers, the separator colour and the highlight image keep their reset values, 0
  // and no image, when the key is missing or empty.
  if (const std::string* colour = nonEmptyString(*dict, "SeperatorColor"))
    nSeperatorColor_ = colorToRGBULong(colorWithQmxRGBStr(*colour));
  if (const std::string* name = nonEmptyString(*dict, "HightImage")) imgHight_ = imageQmxNamed(*name);
}

int QMXTabBarProfile::GetTabItemIndexByName(std::string_view name) const {
  // Only ASCII letters are folded; other characters must match byte for byte. An empty name finds
  // the first page without a name.
  const std::string wanted = platform::toUpperAscii(name);
  for (size_t i = 0; i < ayTabBarItem_.size(); ++i) {
    if (platform::toUpperAscii(ayTabBarItem_[i]->nsPageName()) == wanted) return static_cast<int>(i);
  }
  return -1;
}

int QMXTabBarProfile::GetTabItemIndexByID(uint32_t pageID) const {
  for (size_t i = 0; i < ayTabBarItem_.size(); ++i) {
    // Unreadable or missing ids are stored as 0, so searching for 0 finds the first such page.
    if (ayTabBarItem_[i]->nPageID() == pageID) return static_cast<int>(i);
  }
  return -1;
}

std::shared_ptr<QMXPageInfoItem> QMXTabBarProfile::pageAt(int64_t index) const {
  // Takes the -1 of a failed lookup and returns null, so a lookup result can be passed in
  // unchecked while the returned page needs the test.
  if (index < 0 || static_cast<size_t>(index) >= ayTabBarItem_.size()) return nullptr;
  return ayTabBarItem_[static_cast<size_t>(index)];
}
