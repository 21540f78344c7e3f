#pragma once
// ActionSheet: a sheet of choices over a view: the destructive button first, then
// the other buttons, the cancel button last. showInView() records it where tests
// find it (Dialog::visibleDialogs, or ActionSheet::visibleSheets); pressing a
// button tells the delegate (not retained), then closes the sheet.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/Dialog.h"

namespace platform {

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

  void showInView(const std::shared_ptr<View>& view);
  // The view it was last shown in, while that lives.
  std::shared_ptr<View> shownInView() const { return shownIn_.lock(); }

  static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

 protected:
  ActionSheet() = default;
  void didClickButton(int64_t index) override;
  void willDismiss(int64_t index) override;
  void didDismiss(int64_t index) override;

 private:
  std::weak_ptr<ActionSheetDelegate> delegate_;
  int64_t destructiveButtonIndex_ = -1;
  std::weak_ptr<View> shownIn_;
};

}  // namespace platform
