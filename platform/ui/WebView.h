#pragma once
// WebView: the view that shows a web page. It loads nothing yet: it holds its delegate
// (not retained) and takes part in invocation by method name, through which the page
// handlers reach the methods the libraries add to every web view (addMethod).

#include <memory>
#include <string>

#include "platform/core/MethodRegistry.h"
#include "platform/ui/View.h"
#include "platform/ui/WebViewDelegate.h"

namespace platform {

class WebView : public View {
 public:
  QMX_VIEW(WebView, View)

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Adds (or replaces) a method by name on every web view, those of subclasses too.
  static void addMethod(std::string selector, MethodRegistry::Method method);

 protected:
  WebView() = default;

 private:
  std::weak_ptr<WebViewDelegate> delegate_;
};

}  // namespace platform
