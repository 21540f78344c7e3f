#pragma once
// qmxUINewTitleView: a title bar with a button at each end and, between them, a two-word
// segment that switches a screen between two functions. Each word comes from a switch
// item string "<function id>|<word>[|...]"; the first accepted item is the left word, the
// second the right word, and further items are ignored (the bar has two words). Choosing
// a word, by a tap or by setSelectSegmentIndex, tells pDelegate the item's function id.
//
// The buttons and the segment are made at the first non-empty frame unless the host set
// them before; what the host set is only placed. Items given before the segment exists
// are kept and shown when it is made. The bar only places the buttons; their images and
// actions are the screen's.
//
// Layout, for bounds width W, frame height H and top inset t (20 from system version 7,
// else 0): each button is the size of its normal background image (45 x 44 without one;
// the right one takes the left one's size), centred in H - t below t, the left one at
// x 0, the right one 5 points from the right edge; the segment (lw - 5, t, W - lw - rw,
// H - t), overlapping the left button by 5 points; sizes below 0 are taken as 0.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/ui/Button.h"

class qmxUISegment;

class qmxUINewTitleView : public QMXUIBaseView {
 public:
  QMX_VIEW(qmxUINewTitleView, QMXUIBaseView)

  static constexpr double kDefaultButtonWidth = 45;
  static constexpr double kDefaultButtonHeight = 44;

  const std::shared_ptr<platform::Button>& pLeftBtn() const { return pLeftBtn_; }
  void setPLeftBtn(std::shared_ptr<platform::Button> button) { pLeftBtn_ = std::move(button); }
  const std::shared_ptr<platform::Button>& pRightBtn() const { return pRightBtn_; }
  void setPRightBtn(std::shared_ptr<platform::Button> button) { pRightBtn_ = std::move(button); }
  const std::shared_ptr<qmxUISegment>& pSwitch() const { return pSwitch_; }
  void setPSwitch(std::shared_ptr<qmxUISegment> segment) { pSwitch_ = std::move(segment); }
  // The accepted item strings (at most two), in the order given; nothing before the first
  // setSegControlItems.
  const std::optional<std::vector<std::string>>& aySegItem() const { return aySegItem_; }

  // An empty or null rectangle is ignored, frame included.
  void setFrame(const platform::Rect& frame) override;
  // Accepts the items with at least two fields (empty strings are skipped); none hides the
  // segment.
  void setSegControlItems(const std::vector<std::string>& items);
  // Any non-zero index chooses the right word. The segment reports every choice, so the
  // delegate hears of this one too, also when the word was already chosen.
  void setSelectSegmentIndex(int64_t index);
  // The function id of the chosen word, or -1 without a segment or an item for that side.
  int getFunctionIDInSegControl() const;
  // The segment's value-changed action.
  void doSelect(platform::Control& sender);
  // Every label in the view's tree gets centred text in g_nsFontName at 12 points.
  static void ChangeSegmentFont(platform::View& view);

 protected:
  qmxUINewTitleView() = default;

 private:
  // Puts the stored items' words on the segment and shows or hides it.
  void applyItems();

  std::shared_ptr<platform::Button> pLeftBtn_;
  std::shared_ptr<platform::Button> pRightBtn_;
  std::shared_ptr<qmxUISegment> pSwitch_;
  std::optional<std::vector<std::string>> aySegItem_;
};
