#pragma once
// QMXTabBarProfile: the application's main pages and the drawing settings of the bottom
// bars, read from the tab-bar profile of the current skin, with each page's status number
// from the tab status file that web pages write. One shared instance lives in
// g_pQMXTabBarProfile; the bottom page bar makes and reloads it, the self-drawn tab bar
// only reads it.
//
// Profile list (a dictionary list file; "qmxTabBarProfile" for skin 0,
// "qmxTabBarProfileForWhite" for skin 1, none for other skins):
//   "qmxToolbar"   array of dictionaries, each with "qmxToolbarItem", a page item string
//   further keys   the integer settings below (a number or a numeric string; missing: 0),
//                  "SeperatorColor" (an RGB string) and "HightImage" (an image name)
// Tab status file "qmxTabbarStatusFile" in the web root: a dictionary whose key "tab<n>"
// holds the status number of the page at 1-based position n of "qmxToolbar" (a number or
// numeric string; missing: 0). The key is the entry's position in the profile even when
// earlier entries were skipped, on every read (ReadTabStatus).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vantel/bars/QMXPageInfoItem.h"
#include "platform/core/Value.h"
#include "platform/ui/Image.h"

class QMXTabBarProfile;

// Made and loaded by the first bottom page bar when missing; never freed.
extern std::shared_ptr<QMXTabBarProfile> g_pQMXTabBarProfile;

class QMXTabBarProfile {
 public:
  static constexpr std::string_view kBlackListName = "qmxTabBarProfile";
  static constexpr std::string_view kWhiteListName = "qmxTabBarProfileForWhite";
  static constexpr std::string_view kTabStatusFile = "qmxTabbarStatusFile";

  // Every setting 0 and no pages until LoadTabBarItem.
  QMXTabBarProfile() = default;
  QMXTabBarProfile(const QMXTabBarProfile&) = delete;
  QMXTabBarProfile& operator=(const QMXTabBarProfile&) = delete;

  // The settings' defaults (the page list and imgHight are left alone).
  void DefaultValue();
  // Reloads the current skin's profile and the status numbers. Without a system
  // configuration, a list for the skin, the list or its pages: no pages and the defaults.
  void LoadTabBarItem();
  // Sets every page's status number from the tab status file (0 when absent).
  void ReadTabStatus();
  // The status file's dictionary, or nothing.
  static std::optional<platform::Dictionary> ReadTabStatusFile();
  // The list name of a skin number; "" for a skin without a profile.
  static std::string_view ListNameOfSkin(int skin);

  bool HaveTabBarItem() const { return !ayTabBarItem_.empty(); }
  // Index of the first page whose name equals `name` ignoring letter case; -1 when none.
  int GetTabItemIndexByName(std::string_view name) const;
  // Index of the first page with that id; -1 when none.
  int GetTabItemIndexByID(uint32_t pageID) const;
  // The page at `index`, or nothing outside the list.
  std::shared_ptr<QMXPageInfoItem> pageAt(int64_t index) const;

  const std::vector<std::shared_ptr<QMXPageInfoItem>>& ayTabBarItem() const { return ayTabBarItem_; }
  void setAyTabBarItem(std::vector<std::shared_ptr<QMXPageInfoItem>> pages) { ayTabBarItem_ = std::move(pages); }
  int nDrawName() const { return nDrawName_; }
  void setNDrawName(int v) { nDrawName_ = v; }
  int nDrawNameColor() const { return nDrawNameColor_; }
  void setNDrawNameColor(int v) { nDrawNameColor_ = v; }
  int nDrawNameColorSel() const { return nDrawNameColorSel_; }
  void setNDrawNameColorSel(int v) { nDrawNameColorSel_ = v; }
  int nAutoLayout() const { return nAutoLayout_; }
  void setNAutoLayout(int v) { nAutoLayout_ = v; }
  int nMaxDisplay() const { return nMaxDisplay_; }
  void setNMaxDisplay(int v) { nMaxDisplay_ = v; }
  const std::shared_ptr<const platform::Image>& imgHight() const { return imgHight_; }
  void setImgHight(std::shared_ptr<const platform::Image> image) { imgHight_ = std::move(image); }
  int nHandleMove() const { return nHandleMove_; }
  void setNHandleMove(int v) { nHandleMove_ = v; }
  int nFixedIconWidth() const { return nFixedIconWidth_; }
  void setNFixedIconWidth(int v) { nFixedIconWidth_ = v; }
  int nDrawIconStyle() const { return nDrawIconStyle_; }
  void setNDrawIconStyle(int v) { nDrawIconStyle_ = v; }
  int nDrawSelectedStyle() const { return nDrawSelectedStyle_; }
  void setNDrawSelectedStyle(int v) { nDrawSelectedStyle_ = v; }
  int nDrawMiddleLine() const { return nDrawMiddleLine_; }
  void setNDrawMiddleLine(int v) { nDrawMiddleLine_ = v; }
  int nMarginHead() const { return nMarginHead_; }
  void setNMarginHead(int v) { nMarginHead_ = v; }
  int nMarginTail() const { return nMarginTail_; }
  void setNMarginTail(int v) { nMarginTail_ = v; }
  int nMarginHeadEx() const { return nMarginHeadEx_; }
  void setNMarginHeadEx(int v) { nMarginHeadEx_ = v; }
  int nMarginTailEx() const { return nMarginTailEx_; }
  void setNMarginTailEx(int v) { nMarginTailEx_ = v; }
  int nSeperator() const { return nSeperator_; }
  void setNSeperator(int v) { nSeperator_ = v; }
  uint64_t nSeperatorColor() const { return nSeperatorColor_; }
  void setNSeperatorColor(uint64_t v) { nSeperatorColor_ = v; }

 private:
  std::vector<std::shared_ptr<QMXPageInfoItem>> ayTabBarItem_;
  int nDrawName_ = 0;
  int nDrawNameColor_ = 0;
  int nDrawNameColorSel_ = 0;
  int nAutoLayout_ = 0;
  int nMaxDisplay_ = 0;
  std::shared_ptr<const platform::Image> imgHight_;
  int nHandleMove_ = 0;
  int nFixedIconWidth_ = 0;
  int nDrawIconStyle_ = 0;
  int nDrawSelectedStyle_ = 0;
  int nDrawMiddleLine_ = 0;
  int nMarginHead_ = 0;
  int nMarginTail_ = 0;
  int nMarginHeadEx_ = 0;
  int nMarginTailEx_ = 0;
  int nSeperator_ = 0;
  uint64_t nSeperatorColor_ = 0;
};
