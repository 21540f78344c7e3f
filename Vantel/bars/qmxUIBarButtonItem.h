#pragma once
// qmxUIBarButtonItem: turns command button strings into buttons that report a command id
// (the button's tag) to a screen, in two ways:
//  - as a toolbar item: a fixed space that carries a button placed in one of the evenly
//    spaced slots of the toolbar (the item places it; the toolbar keeps that frame), and
//    class operations that fill a whole toolbar or re-space one;
//  - as a maker of trade button rows along the bottom of a view; a qmxBaseViewUIView
//    keeps the row's buttons, so the next row removes them first.
//
// Command button string: "title|command id[|background image[|icon image]]"; an empty
// string, or one without "|", makes no button. The command id is read as an integer
// (leading digits, 0 when none). The home entry "首页|3200" never shows in a trade row.
//
// Position code of a toolbar item: bits 4-7 the number of slots of the row (0 means 7),
// bits 0-3 the item's slot counted from 1; so a row holds at most 15 items.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"

namespace platform {
class Toolbar;
class View;
}  // namespace platform

class qmxUIBarButtonItem : public platform::BarButtonItem {
 public:
  QMX_OBJECT(qmxUIBarButtonItem, platform::BarButtonItem)

  // Home entry, left out of trade rows.
  static constexpr std::string_view kHomeEntry = "首页|3200";
  // The position code has four bits for the slot count.
  static constexpr int kMaxToolbarItems = 15;
  // The icon inside a trade row button.
  static constexpr int64_t kIconTag = 26469;
  // The strip behind the buttons of the strip form of a trade row.
  static constexpr int64_t kStripTag = 13124;

  // tag 0: a disabled item titled with the configured company name ("" without a
  // configuration), as wide as the screen. Any other tag is a position code: a fixed
  // space carrying a button titled `title`, tagged nMsgID, that sends
  // "OnToolbarMenuClick:" to the target (not retained). nTotalWidth <= 0: the screen width.
  static std::shared_ptr<qmxUIBarButtonItem> initWithTitle(std::string title, int64_t tag,
                                                           const std::shared_ptr<platform::Object>& target,
                                                           int64_t nMsgID, int nTotalWidth);

  // Replaces the toolbar's items by one per valid entry (at most 15). Fewer than three
  // entries are spread over a row of three with the last one in slot 3. Nothing happens
  // without a toolbar, a system configuration or entries.
  static void GetToolBarItemByArray(const std::vector<std::string>& array,
                                    const std::shared_ptr<platform::Object>& delegate,
                                    platform::Toolbar* toolbar);
  // The array of the system setting `key` ("QMXToolbarDefault" when empty); nothing
  // happens unless that is a non-empty array.
  static void GetToolBarItemByKey(std::string_view key, const std::shared_ptr<platform::Object>& delegate,
                                  platform::Toolbar* toolbar);
  // Re-spaces the toolbar's items evenly over its width.
  static void ToolBarItemLayout(platform::Toolbar* toolbar);
  // The non-empty entries that are not (and do not begin with) the home entry, in order.
  static std::vector<std::string> GetValidButton(const std::vector<std::string>& array);

  // A row along the bottom of `view`, `height` high (negative: 49) and `width` wide, one
  // button per valid entry; each sends `action` to `target` (not retained). The previous
  // row leaves a qmxBaseViewUIView first.
  static void getTradeBottomItemByArray_height_width(const std::vector<std::string>& array,
                                                    const std::shared_ptr<platform::Object>& target,
                                                    const std::string& action, platform::View* view, double height,
                                                    double width);
  // The same, as wide as the view.
  static void getTradeBottomItemByArray(const std::vector<std::string>& array,
                                        const std::shared_ptr<platform::Object>& target, const std::string& action,
                                        platform::View* view, double height);
  // The strip form: a strip 44 high (tag 13124, replacing an earlier one) along the bottom
  // of the view with buttons 38 high and 6 apart. The images are not used.
  static void getTradeBottomItemByArray_BtnImage_btnSelImage(const std::vector<std::string>& array,
                                                            const std::shared_ptr<platform::Object>& target,
                                                            const std::string& action, platform::View* view,
                                                            const std::shared_ptr<const platform::Image>& btnImage,
                                                            const std::shared_ptr<const platform::Image>& btnSelImage);
  // The strip form without images.
  static void getTradeBottomItemByArray(const std::vector<std::string>& array,
                                        const std::shared_ptr<platform::Object>& target, const std::string& action,
                                        platform::View* view);

  // The target of the item's button; nothing once it is gone.
  std::shared_ptr<platform::Object> pDelegate() const { return pDelegate_.lock(); }
  const std::string& nsTitle() const { return nsTitle_; }
  void setNsTitle(std::string title) { nsTitle_ = std::move(title); }
  int64_t nqmxTag() const { return nqmxTag_; }
  void setNqmxTag(int64_t tag) { nqmxTag_ = tag; }

  bool placesCustomView() const override { return true; }

 protected:
  qmxUIBarButtonItem() = default;

 private:
  std::weak_ptr<platform::Object> pDelegate_;
  std::string nsTitle_;
  int64_t nqmxTag_ = 0;
};

// A list of strings out of a list-file array; entries that are not strings count as empty.
std::vector<std::string> qmxCommandButtonStrings(const platform::Array& array);
