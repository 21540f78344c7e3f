#include "Kestrum/base/qmxViewPrivate.h"

#include "Kestrum/base/qmxAttachedText.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

using platform::Value;
using platform::View;

namespace {

constexpr std::string_view kIndexKey = "qmxPrivate.qmxIndex";
constexpr std::string_view kNameKey = "qmxPrivate.qmxName";
constexpr std::string_view kTraceNameKey = "qmxPrivate.qmxTraceName";

// Walks up to the ancestor (or the top), adding each origin and taking off the offset
// of every scroll view passed through; `axis` picks x or y.
template <typename Axis>
double positionIn(const View& view, const View* ancestor, Axis axis) {
  double sum = 0;
  const View* current = &view;
  std::shared_ptr<View> keep;  // holds the superview being looked at
  while (current != ancestor) {
    keep = current->superview();
    if (!keep) return sum + axis(current->frame().origin);
    sum += axis(current->frame().origin);
    if (auto* scroll = dynamic_cast<const platform::ScrollView*>(keep.get())) sum -= axis(scroll->contentOffset());
    current = keep.get();
  }
  return sum;
}

}  // namespace

void setQmxIndex(View& view, int64_t index) { qmxAttachText(view, kIndexKey, std::to_string(index)); }

int64_t getQmxIndex(const View& view) { return qmxAttachedInt(view, kIndexKey); }

void setQmxName(View& view, const Value& name) { qmxAttachText(view, kNameKey, name.description()); }

std::optional<std::string> getQmxName(const View& view) { return qmxAttachedText(view, kNameKey); }

void setQmxTraceName(View& view, const Value& name) { qmxAttachText(view, kTraceNameKey, name.description()); }

std::optional<std::string> getQmxTraceName(const View& view) { return qmxAttachedText(view, kTraceNameKey); }

void onSetViewRequest(View& view, bool request) { qmxperformSelector(&view, "DealWithStaticstic:", Value(request)); }

double getqmxwindowx(const View& view, const View* ancestor) {
  return positionIn(view, ancestor, [](platform::Point p) { return p.x; });
}

double getqmxwindowy(const View& view, const View* ancestor) {
  return positionIn(view, ancestor, [](platform::Point p) { return p.y; });
}

void qmxShowPhoneList(View& view, std::string_view phone) {
  (void)view;
  if (phone.empty()) return;
  auto sheet = platform::ActionSheet::withTitle("拨打电话", {}, "取消", "", {std::string(phone)});
  // The sheet stays alive while it is on screen; no reference is kept here.
  sheet->showInView(platform::Window::keyWindow());
}

std::shared_ptr<platform::Image> qmxGetCurrentScreenImage(View& view, const platform::Rect& rect) {
  if (rect.isEmpty()) return nullptr;
  platform::CairoContext context(rect.standardized().size, platform::Environment::current().screenScale);
  if (!context.isValid()) return nullptr;
  // An opaque context: whatever the view leaves uncovered is black, not transparent.
  context.fillRect(platform::Rect({0, 0}, rect.standardized().size), platform::Color::black());
  platform::drawViewTree(view, context);
  return context.image();
}

std::shared_ptr<platform::Image> qmxBurryImage(View& view, const platform::Rect& rect, double level) {
  (void)level;
  return qmxGetCurrentScreenImage(view, rect);
}
