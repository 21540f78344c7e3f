#pragma once
// QMXPageInfoItem: one main page of the application as the tab-bar profile lists it, read
// from a page item string: up to six fields separated by "|", by position
//   1 page id     hexadecimal ("%x": blanks skipped, optional "0x", digits); empty: skipped
//   2 normal image name     empty: skipped
//   3 selected image name   empty: skipped
//   4 page name             empty: skipped
//   5 spare                 set whenever the field exists
//   6 spare / background    set whenever the field exists; a name ending ".png" is also
//                           loaded as the background image
// Fields after the sixth are ignored. A missing image leaves its image empty while the
// name stays. A page id that does not fit 32 bits counts as unreadable (0), so a long
// field never aliases a page id with a fixed meaning.
//
// The profile also records where the entry stood in its list (nProfileIndex): the page's
// status number is always keyed by that position, whichever pages were skipped.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Image.h"

class QMXPageInfoItem {
 public:
  QMXPageInfoItem() = default;
  QMXPageInfoItem(const QMXPageInfoItem&) = delete;
  QMXPageInfoItem& operator=(const QMXPageInfoItem&) = delete;

  // Nothing for an empty string.
  static std::shared_ptr<QMXPageInfoItem> CreateByString(std::string_view item);
  // The page id of a page item string's first field; 0 when nothing readable.
  static uint32_t ReadPageID(std::string_view field);

  uint32_t nPageID() const { return nPageID_; }
  void setNPageID(uint32_t id) { nPageID_ = id; }
  const std::string& nsImgNormal() const { return nsImgNormal_; }
  void setNsImgNormal(std::string name) { nsImgNormal_ = std::move(name); }
  const std::shared_ptr<const platform::Image>& ImgNormal() const { return ImgNormal_; }
  void setImgNormal(std::shared_ptr<const platform::Image> image) { ImgNormal_ = std::move(image); }
  const std::string& nsImgSelected() const { return nsImgSelected_; }
  void setNsImgSelected(std::string name) { nsImgSelected_ = std::move(name); }
  const std::shared_ptr<const platform::Image>& ImgSelected() const { return ImgSelected_; }
  void setImgSelected(std::shared_ptr<const platform::Image> image) { ImgSelected_ = std::move(image); }
  const std::string& nsPageName() const { return nsPageName_; }
  void setNsPageName(std::string name) { nsPageName_ = std::move(name); }
  const std::string& pRev1() const { return pRev1_; }
  void setPRev1(std::string value) { pRev1_ = std::move(value); }
  const std::string& pRev2() const { return pRev2_; }
  void setPRev2(std::string value) { pRev2_ = std::move(value); }
  const std::shared_ptr<const platform::Image>& ImgBackground() const { return ImgBackground_; }
  void setImgBackground(std::shared_ptr<const platform::Image> image) { ImgBackground_ = std::move(image); }
  // 0: the page has no status.
  int32_t nStatus() const { return nStatus_; }
  void setNStatus(int32_t status) { nStatus_ = status; }
  // 0-based position of the entry in the profile's page list; -1 for an item made elsewhere.
  int64_t nProfileIndex() const { return nProfileIndex_; }
  void setNProfileIndex(int64_t index) { nProfileIndex_ = index; }

 private:
  uint32_t nPageID_ = 0;
  std::string nsImgNormal_;
  std::shared_ptr<const platform::Image> ImgNormal_;
  std::string nsImgSelected_;
  std::shared_ptr<const platform::Image> ImgSelected_;
  std::string nsPageName_;
  std::string pRev1_;
  std::string pRev2_;
  std::shared_ptr<const platform::Image> ImgBackground_;
  int32_t nStatus_ = 0;
  int64_t nProfileIndex_ = -1;
};
