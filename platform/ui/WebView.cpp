#include "platform/ui/WebView.h"

namespace platform {

void WebView::addMethod(std::string selector, MethodRegistry::Method method) {
  MethodRegistry::shared().addMethod(staticClassName(), std::move(selector), std::move(method));
}

}  // namespace platform
