/*
 * Checks how the alert and confirm callbacks of a web view are passed on to methods registered on
 * the web view object under fixed names. Each test first calls the function with no such method
 * registered, then registers one that records its arguments and calls again. The alert forwards
 * message and frame; the confirm also hands the method's answer back to the caller.
 */
#include "Kestrum/base/qmxWebViewPrivate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/MethodRegistry.h"
#include "platform/core/Value.h"

using platform::MethodRegistry;
using platform::Object;
using platform::Value;

namespace {

// A bare object is enough, since the functions under test are seen here to need no more of it than
// a target for registered methods.
class FakeWebView : public Object {
 public:
  QMX_OBJECT(FakeWebView, Object)
};

TEST(qmxWebViewPrivateTest, AlertGoesToTheInterfaceLibrarysHookWhenThere) {
  auto web = std::make_shared<FakeWebView>();
  webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(*web, {}, "hello", {});  // no hook: nothing

  std::vector<std::string> seen;
  MethodRegistry::shared().addMethod(*web, "qmxWebViewShowAlert:option:",
                                     [&](Object&, const std::any& message, const std::any& frame) {
                                       seen.push_back(platform::anyValue(message).description() + "|" +
                                                      platform::anyValue(frame).description());
                                       return std::any();
                                     });
  webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(*web, {}, "hello", Value("main"));
  EXPECT_EQ(seen, (std::vector<std::string>{"hello|main"}));
}

TEST(qmxWebViewPrivateTest, ConfirmAnswersTheHooksResultOrNo) {
  auto web = std::make_shared<FakeWebView>();
  // With nobody to ask, the answer is no.
  EXPECT_FALSE(webView_runJavaScriptConfirmPanelWithMessage_initiatedByFrame(*web, {}, "sure?", {}));

  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    std::string asked;
    // The second pass registers the same name on the same object and must get false, so the newer
    // method takes the place of the older. That matters for asked too: the older method refers to
    // a variable that ended with its pass.
    MethodRegistry::shared().addMethod(*web, "qmxWebViewConfirm:option:",
                                       [&, answer](Object&, const std::any& message, const std::any&) {
                                         asked = platform::anyValue(message).description();
                                         return std::any(Value(answer));
                                       });
    EXPECT_EQ(webView_runJavaScriptConfirmPanelWithMessage_initiatedByFrame(*web, {}, "sure?", {}), answer);
    EXPECT_EQ(asked, "sure?");
  }
}

}  // namespace
