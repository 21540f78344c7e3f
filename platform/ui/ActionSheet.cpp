#include "platform/ui/ActionSheet.h"

namespace platform {

std::shared_ptr<ActionSheet> ActionSheet::withTitle(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                                                    std::string cancelButtonTitle, std::string destructiveButtonTitle,
                                                    const std::vector<std::string>& otherButtonTitles) {
  auto sheet = View::create<ActionSheet>();
  sheet->setTitle(std::move(title));
  sheet->delegate_ = std::move(delegate);
  if (!destructiveButtonTitle.empty())
    sheet->destructiveButtonIndex_ = sheet->addButtonWithTitle(std::move(destructiveButtonTitle));
  for (const std::string& t : otherButtonTitles) sheet->addButtonWithTitle(t);
  if (!cancelButtonTitle.empty()) sheet->setCancelButtonIndex(sheet->addButtonWithTitle(std::move(cancelButtonTitle)));
  return sheet;
}

int64_t ActionSheet::firstOtherButtonIndex() const {
  for (int64_t i = 0; i < numberOfButtons(); ++i)
    if (i != cancelButtonIndex() && i != destructiveButtonIndex_) return i;
  return -1;
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
  shownIn_ = view;
  present();
}

void ActionSheet::didClickButton(int64_t index) {
  if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
}

void ActionSheet::willDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(*this, index);
}

void ActionSheet::didDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
  return visibleOfKind<ActionSheet>();
}

}  // namespace platform
