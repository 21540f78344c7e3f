// The demo page in the application's own web view container: the page script runs in the
// page engine, posts "/reqxml" through the local server and writes the answer into the page.
#include "Vantel/foundation/qmxHTTPWebView.h"
#include "demo/qmxDemoPage.h"
#include "demo/qmxDemoWait.h"

std::optional<qmxDemoPage::Shown> qmxDemoPage::showInWebView(const std::string& url, double seconds) {
  auto web = platform::View::create<qmxHTTPWebView>(platform::Rect(0, 0, 320, 568));
  web->setWebURL(url);
  auto page = web->getCurWebView();
  if (!page) return std::nullopt;
  auto answerState = [&] {
    return page->stringByEvaluatingJavaScriptFromString(
        "var a = document.getElementById('answer'); a ? a.getAttribute('data-state') : ''");
  };
  qmxDemoWait::until(seconds, [&] {
    if (page->isLoading() || page->page().url().empty()) return false;
    const std::string state = answerState();
    return !state.empty() && state != "waiting";
  });
  if (page->page().url().empty()) return std::nullopt;
  Shown shown;
  shown.title = web->getWebTitle();
  shown.status = page->stringByEvaluatingJavaScriptFromString("document.getElementById('status').textContent");
  shown.state = answerState();
  shown.answer = page->stringByEvaluatingJavaScriptFromString("document.getElementById('answer').textContent");
  web->closeAllHTTPWebView();
  return shown;
}
