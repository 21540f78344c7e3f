/*
 * Sends the button press of an alert or action sheet to a callback by making a Responder the
 * dialog's delegate. qmxconfig attaches the responder, the earlier delegate and the callback to
 * the dialog; the show functions go through it before they show. A press then reaches the
 * responder, which leads to answer: that runs the callback and gives the dialog back to the
 * earlier delegate. The state lives on the dialog, so two dialogs do not affect each other.
 */
#include "Vantel/foundation/qmxblock.h"

#include "platform/ui/TabBar.h"
#include "platform/ui/Toolbar.h"

// Keys are told apart by address, so each needs an object of its own; the equal values do not
// matter.
const char completionHandlerKey = 0;
const char oldDelegateKey = 0;

namespace {

// What answers for a dialog that took over: kept alive by the dialog it answers for.
class Responder final : public platform::AlertViewDelegate, public platform::ActionSheetDelegate {
 public:
  void alertViewClickedButtonAtIndex(platform::AlertView& alert, int64_t index) override {
    qmxblock::alertView_clickedButtonAtIndex(alert, index);
  }
  void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int64_t index) override {
    qmxblock::qmxactionSheet_clickedButtonAtIndex(sheet, index);
  }
};

// The responder attached to every dialog that took over; one per dialog.
const char responderKey = 0;

// Gives a copy of the value stored under the key, or a default T when there is none or its type is
// not exactly T. Whatever setAssociatedObject stores must therefore have the very type asked for
// here.
template <class T>
T attached(const platform::Dialog& dialog, const void* key) {
  const std::any value = dialog.associatedObject(key);
  const T* found = std::any_cast<T>(&value);
  return found ? *found : T();
}

template <class Delegate>
void answer(platform::Dialog& dialog, int64_t index) {
  const auto completion = attached<qmxblock::Completion>(dialog, &completionHandlerKey);
  if (!completion) return;
  // The callback is a local copy, so it stays valid while it runs even if it attaches another one
  // to the dialog.
  completion(index);
  const auto old = attached<std::weak_ptr<Delegate>>(dialog, &oldDelegateKey);
  if (auto* alert = dynamic_cast<platform::AlertView*>(&dialog)) {
    // The test is made at compile time because a weak pointer to the other delegate type does not
    // fit this setDelegate.
    if constexpr (std::is_same_v<Delegate, platform::AlertViewDelegate>) alert->setDelegate(old);
  }
  if (auto* sheet = dynamic_cast<platform::ActionSheet*>(&dialog)) {
    if constexpr (std::is_same_v<Delegate, platform::ActionSheetDelegate>) sheet->setDelegate(old);
  }
}

}  // namespace

namespace qmxblock {

void qmxconfig(platform::Dialog& dialog, Completion completion) {
  if (!completion) return;
  // A dialog configured a second time keeps its responder.
  auto responder = attached<std::shared_ptr<Responder>>(dialog, &responderKey);
  if (!responder) {
    responder = std::make_shared<Responder>();
    dialog.setAssociatedObject(&responderKey, responder);
  }
  // An entry counts even if its weak pointer is empty, so a dialog without a delegate is recorded
  // once as well. On a second call the current delegate may be the responder itself, and recording
  // that would lose the earlier one.
  const bool hasOld = dialog.associatedObject(&oldDelegateKey).has_value();
  if (auto* alert = dynamic_cast<platform::AlertView*>(&dialog)) {
    if (!hasOld)
      dialog.setAssociatedObject(&oldDelegateKey, std::weak_ptr<platform::AlertViewDelegate>(alert->delegate()));
    alert->setDelegate(std::static_pointer_cast<platform::AlertViewDelegate>(responder));
  } else if (auto* sheet = dynamic_cast<platform::ActionSheet*>(&dialog)) {
    if (!hasOld)
      dialog.setAssociatedObject(&oldDelegateKey, std::weak_ptr<platform::ActionSheetDelegate>(sheet->delegate()));
    sheet->setDelegate(std::static_pointer_cast<platform::ActionSheetDelegate>(responder));
  }
  // Replaces a callback from an earlier call, so the last one given gets the answer.
  dialog.setAssociatedObject(&completionHandlerKey, std::move(completion));
}

void qmxshowWithCompletionHandler(platform::AlertView& alert, Completion completion) {
  if (completion) qmxconfig(alert, std::move(completion));
  alert.show();
}

void qmxshowInView(platform::ActionSheet& sheet, const std::shared_ptr<platform::View>& view, Completion completion) {
  // An empty callback leaves the sheet's delegate as it is; the sheet is shown either way.
  qmxconfig(sheet, std::move(completion));
  sheet.showInView(view);
}

void qmxshowFromToolbar(platform::ActionSheet& sheet, const std::shared_ptr<platform::Toolbar>& toolbar,
                        Completion completion) {
  qmxconfig(sheet, std::move(completion));
  sheet.showFromToolbar(toolbar);
}

void qmxshowFromTabBar(platform::ActionSheet& sheet, const std::shared_ptr<platform::TabBar>& tabBar,
                       Completion completion) {
  qmxconfig(sheet, std::move(completion));
  sheet.showFromTabBar(tabBar);
}

void qmxshowFromRect(platform::ActionSheet& sheet, const platform::Rect& rect,
                     const std::shared_ptr<platform::View>& view, bool animated, Completion completion) {
  qmxconfig(sheet, std::move(completion));
  sheet.showFromRect(rect, view, animated);
}

void qmxshowFromBarButtonItem(platform::ActionSheet& sheet, const std::shared_ptr<platform::BarButtonItem>& item,
                              bool animated, Completion completion) {
  qmxconfig(sheet, std::move(completion));
  sheet.showFromBarButtonItem(item, animated);
}

void alertView_clickedButtonAtIndex(platform::AlertView& alert, int64_t buttonIndex) {
  // The type must be the one qmxconfig used to store the earlier delegate, or attached would not
  // find it.
  answer<platform::AlertViewDelegate>(alert, buttonIndex);
}

void qmxactionSheet_clickedButtonAtIndex(platform::ActionSheet& sheet, int64_t buttonIndex) {
  answer<platform::ActionSheetDelegate>(sheet, buttonIndex);
}

}  // namespace qmxblock
