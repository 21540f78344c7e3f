// What a tap sends: the bar's handlers pass a tap on to the owner under the same name, or
// as a command with a button whose tag is the command id; the tablet's search bar never
// edits and hands itself to the screen instead.
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"

#include "Vantel/bars/QMXUIBaseTitleViewOldParts.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/SearchBar.h"

using namespace qmxTitleBarParts;

// ---- actions ----

void QMXUIBaseTitleViewOld::sendCommand(int64_t command) {
  // Without an owner, or with one that does not answer the selector, the tap is dropped and
  // nothing is reported back.
  const std::shared_ptr<Object> owner = pDelegate();
  if (!owner || !platform::responds(owner, "OnToolbarMenuClick:")) return;
  // Made for this one call and never added to the bar, so the button the user touched keeps its
  // own tag; layoutLeft gives its text buttons tag 0, which names no command.
  auto button = customButton();
  button->setTag(command);
  platform::perform(owner, "OnToolbarMenuClick:", platform::objectArg(button));
}

void QMXUIBaseTitleViewOld::OnSetButton(const std::shared_ptr<Object>& sender) {
  if (isPad()) return;
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnSetButton:")) platform::perform(owner, "OnSetButton:", platform::objectArg(sender));
}

void QMXUIBaseTitleViewOld::onFunction(const std::shared_ptr<Object>& sender) {
  (void)sender;
  // Tested here because sendCommand itself makes no difference between phone and tablet.
  if (isPad()) return;
  sendCommand(kCmdFunction);
}

// No tablet test here: besides the phone's left button of value 4, the edit button
// DealWithDetailTitle makes for type 0x104 also ends in this handler.
void QMXUIBaseTitleViewOld::OnEditUserStock(const std::shared_ptr<Object>& sender) {
  (void)sender;
  sendCommand(kCmdEdit);
}

void QMXUIBaseTitleViewOld::OnReportMarket(const std::shared_ptr<Object>& sender) {
  (void)sender;
  sendCommand(kCmdMarket);
}

// Unlike sendCommand this passes the touched button itself, so the owner sees the tag set in
// layout: kTagRightButton for the search button, kTagAccount for the account button.
void QMXUIBaseTitleViewOld::OnBtnSearch(const std::shared_ptr<Object>& sender) {
  if (isPad()) return;
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnToolbarMenuClick:")) {
    platform::perform(owner, "OnToolbarMenuClick:", platform::objectArg(sender));
  }
}

// Shares the search path, tablet test included; only the sender's tag tells the owner which button
// it was.
void QMXUIBaseTitleViewOld::OnBtnUserInfo(const std::shared_ptr<Object>& sender) { OnBtnSearch(sender); }

void QMXUIBaseTitleViewOld::OnBtnEditUserStock(const std::shared_ptr<Object>& sender) { OnBtnSearch(sender); }

void QMXUIBaseTitleViewOld::OnBtnAddStock(const std::shared_ptr<Object>& sender) {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnBtnAddStock:")) {
    platform::perform(owner, "OnBtnAddStock:", platform::objectArg(sender));
  }
}

void QMXUIBaseTitleViewOld::OnBtnClose() {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnBtnClose")) platform::perform(owner, "OnBtnClose");
}

void QMXUIBaseTitleViewOld::OnContactUS(const std::shared_ptr<Object>& sender) {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnContactUS:")) {
    platform::perform(owner, "OnContactUS:", platform::objectArg(sender));
    // An owner with its own contact handler gets that call alone; without this return it would get
    // the kCmdContact command as well.
    return;
  }
  sendCommand(kCmdContact);
}

bool QMXUIBaseTitleViewOld::searchBarShouldBeginEditing(SearchBar& searchBar) {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnToolbarMenuClick:")) {
    platform::perform(owner, "OnIpadSearchStock:", platform::objectArg(searchBar.shared_from_this()));
  }
  return false;
}

// Nothing to search for: editing is refused above, so no text is typed into this bar.
void QMXUIBaseTitleViewOld::searchBarSearchButtonClicked(SearchBar& searchBar) { (void)searchBar; }
