#pragma once
// Completion callbacks for the platform's alerts and action sheets: the pressed button's
// index goes to a callback instead of (before) a delegate. The callback and the delegate
// the dialog had are attached to the dialog (under the addresses of completionHandlerKey
// and oldDelegateKey), and the dialog answers itself until its first answer, when the
// earlier delegate is put back. The earlier delegate is not kept alive: one that is gone
// by then is not put back.
//
// The sheet's platform callback reaches the completion too, so a sheet shown through
// these functions always answers.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"

namespace platform {
class BarButtonItem;
class TabBar;
class Toolbar;
class View;
}  // namespace platform

extern const char completionHandlerKey;
extern const char oldDelegateKey;

namespace qmxblock {

using Completion = std::function<void(int64_t buttonIndex)>;

// With a callback: takes over as described above; without: nothing.
void qmxconfig(platform::Dialog& dialog, Completion completion);
// qmxconfig (when a callback is given), then shows the alert in every case.
void qmxshowWithCompletionHandler(platform::AlertView& alert, Completion completion);
void qmxshowInView(platform::ActionSheet& sheet, const std::shared_ptr<platform::View>& view, Completion completion);
void qmxshowFromToolbar(platform::ActionSheet& sheet, const std::shared_ptr<platform::Toolbar>& toolbar,
                        Completion completion);
void qmxshowFromTabBar(platform::ActionSheet& sheet, const std::shared_ptr<platform::TabBar>& tabBar,
                       Completion completion);
void qmxshowFromRect(platform::ActionSheet& sheet, const platform::Rect& rect,
                     const std::shared_ptr<platform::View>& view, bool animated, Completion completion);
void qmxshowFromBarButtonItem(platform::ActionSheet& sheet, const std::shared_ptr<platform::BarButtonItem>& item,
                              bool animated, Completion completion);

// The answer of a dialog that took over: the attached callback with the index, then the
// earlier delegate is in charge again. Nothing without an attached callback.
void alertView_clickedButtonAtIndex(platform::AlertView& alert, int64_t buttonIndex);
void qmxactionSheet_clickedButtonAtIndex(platform::ActionSheet& sheet, int64_t buttonIndex);

}  // namespace qmxblock
