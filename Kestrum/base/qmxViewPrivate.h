#pragma once
// View helpers every screen uses: values attached to a view (an index, a name, a trace
// name), the position of a view relative to an ancestor through scroll views, the
// statistics hook, the phone-number sheet and snapshots. The view comes first.
// Main thread only, as all view work.
//
// Attached values are kept as texts in the view's attached-value map under keys of
// their own, for the life of the view: the index as its decimal text, a name as the
// "%@" text of what was given (nothing gives "(null)").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

void setQmxIndex(platform::View& view, int64_t index);
// The attached text read as a 32-bit integer (saturating), widened; 0 when none.
int64_t getQmxIndex(const platform::View& view);
void setQmxName(platform::View& view, const platform::Value& name);
std::optional<std::string> getQmxName(const platform::View& view);
void setQmxTraceName(platform::View& view, const platform::Value& name);
std::optional<std::string> getQmxTraceName(const platform::View& view);

// Calls the view's "DealWithStaticstic:" (a statistics hook host views add by method
// name) with the flag; nothing when the view lacks it.
void onSetViewRequest(platform::View& view, bool request);

// The view's x (y) relative to `ancestor`, as scrolled: 0 for the ancestor itself; else
// the frame's x (y) plus the superview's value, less the superview's content offset
// when the superview is a scroll view. Without a superview (or with no ancestor on the
// way) the walk ends at the top view and adds its own origin.
double getqmxwindowx(const platform::View& view, const platform::View* ancestor);
double getqmxwindowy(const platform::View& view, const platform::View* ancestor);

// The sheet "拨打电话" with the number as its one choice and "取消", shown in the key
// window; nothing for an empty number. No receiver hears the choice: either button only
// closes the sheet.
void qmxShowPhoneList(platform::View& view, std::string_view phone);

// The view drawn from its own origin into an opaque image of the rectangle's size (the
// rectangle's origin is not used), at the screen's scale; nothing for an empty size.
std::shared_ptr<platform::Image> qmxGetCurrentScreenImage(platform::View& view, const platform::Rect& rect);
// The same snapshot; the level is not used.
std::shared_ptr<platform::Image> qmxBurryImage(platform::View& view, const platform::Rect& rect, double level);
