#include "Vantel/foundation/QMXUIBaseView.h"

#include "Kestrum/base/qmxPerformSelector.h"
#include "Vantel/qmxTableGrid/qmxStockInfo.h"
#include "platform/core/MethodRegistry.h"

std::atomic<int32_t> g_nUsePNGInTableGrid{0};

namespace {

// The bars reach their owner by method name; these run the C++ handlers, overrides
// included. Registered before main, so a host's own registration made later wins.
const bool g_methodsRegistered = [] {
  auto& registry = platform::MethodRegistry::shared();
  registry.addMethod(QMXUIBaseView::staticClassName(), "OnReturnBack",
                     [](platform::Object& self, const std::any&, const std::any&) {
                       if (auto* view = dynamic_cast<QMXUIBaseView*>(&self)) view->OnReturnBack();
                       return std::any();
                     });
  registry.addMethod(QMXUIBaseView::staticClassName(), "OnToolbarMenuClick:",
                     [](platform::Object& self, const std::any& sender, const std::any&) {
                       auto* view = dynamic_cast<QMXUIBaseView*>(&self);
                       const bool handled = view && view->OnToolbarMenuClick(platform::anyObject(sender));
                       return std::any(platform::Value(handled));
                     });
  return true;
}();

}  // namespace

void QMXUIBaseView::init(const platform::Rect& frame) {
  (void)g_methodsRegistered;
  View::init(frame);
  nsStockCode_ = std::string();
}

bool QMXUIBaseView::OnCloseKeybord(platform::View* view) {
  if (!view) return false;
  view->resignFirstResponder();
  // The count is read anew at every step: giving up the focus may change the tree.
  for (size_t i = 0; i < view->subviews().size(); ++i) {
    const std::shared_ptr<platform::View> sub = view->subviews()[i];
    if (sub) OnCloseKeybord(sub.get());
  }
  return false;
}

bool QMXUIBaseView::OnToolbarMenuClick(const std::shared_ptr<platform::Object>& sender) {
  (void)sender;
  return false;
}

void QMXUIBaseView::OnReturnBack() {
  const std::shared_ptr<platform::Object> owner = pDelegate();
  if (owner && platform::responds(owner.get(), "OnReturnBack")) qmxperformSelector(owner.get(), "OnReturnBack");
}

void QMXUIBaseView::touchesEnded(const platform::Touches& touches) {
  (void)touches;
  OnCloseKeybord(this);
}
