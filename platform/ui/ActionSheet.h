#pragma once
// ActionSheet: a sheet of choices over a view: the destructive button first, then
// the other buttons, the cancel button last. showInView() records it where tests
// find it (Dialog::visibleDialogs, or ActionSheet::visibleSheets); pressing a
// button tells the delegate (not retained), then closes the sheet.
//
// It is shown in a view, from a toolbar, a tab bar, a rectangle of a view or a bar
// item; it remembers where (the anchor). On a phone it is drawn along the bottom of the
// screen, the cancel button apart; on a tablet shown from a rectangle or a bar item it is
// a panel kPanelWidth wide beside that rectangle.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Dialog.h"

namespace platform {

class TabBar;
class Toolbar;

class ActionSheet : public Dialog {
 public:
  QMX_VIEW(ActionSheet, Dialog)

  // The platform's initialiser; empty titles add no button.
  static std::shared_ptr<ActionSheet> withTitle(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                                                std::string cancelButtonTitle, std::string destructiveButtonTitle,
                                                const std::vector<std::string>& otherButtonTitles = {});

  std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
  // -1 when there is none.
  int64_t destructiveButtonIndex() const { return destructiveButtonIndex_; }
  void setDestructiveButtonIndex(int64_t index) { destructiveButtonIndex_ = index; }
  // The first button that is neither destructive nor cancel; -1 when there is none.
  int64_t firstOtherButtonIndex() const;

  enum class Anchor { None, View, Toolbar, TabBar, Rect, BarButtonItem };

  static constexpr double kRowHeight = 44;
  static constexpr double kPanelWidth = 272;

  void showInView(const std::shared_ptr<View>& view);
  void showFromToolbar(const std::shared_ptr<Toolbar>& toolbar);
  void showFromTabBar(const std::shared_ptr<TabBar>& tabBar);
  // `rect` is in `view`'s coordinates.
  void showFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool animated);
  void showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);

  Anchor anchor() const { return anchor_; }
  // The view it was last shown in or from (the toolbar, the tab bar, the rectangle's
  // view, the bar item's view), while that lives.
  std::shared_ptr<View> shownInView() const { return shownIn_.lock(); }
  // The rectangle it was shown from, in shownInView's coordinates (null when none).
  const Rect& anchorRect() const { return anchorRect_; }
  std::shared_ptr<BarButtonItem> anchorItem() const { return anchorItem_.lock(); }
  bool lastShowAnimated() const { return animated_; }

  std::vector<Rect> buttonRects() const override;
  void drawRect(Context& context, const Rect& rect) const override;

  static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

 protected:
  ActionSheet() = default;
  void placeOnScreen(const Rect& screen) override;
  void didClickButton(int64_t index) override;
  void willDismiss(int64_t index) override;
  void didDismiss(int64_t index) override;

 private:
  std::weak_ptr<ActionSheetDelegate> delegate_;
  int64_t destructiveButtonIndex_ = -1;
  void showAnchored(Anchor anchor, const std::shared_ptr<View>& view, const Rect& rect, bool animated);
  // A panel beside the anchor rather than a sheet along the bottom.
  bool isPanel() const;
  double titleHeight() const;

  std::weak_ptr<View> shownIn_;
  Anchor anchor_ = Anchor::None;
  Rect anchorRect_ = Rect::null();
  std::weak_ptr<BarButtonItem> anchorItem_;
  bool animated_ = false;
};

}  // namespace platform
