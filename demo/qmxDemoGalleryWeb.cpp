// Gallery entries of the web view: the container showing the demo page as it looks once its
// request was answered, with the progress bar part-way through a load.

#include <fstream>
#include <sstream>
#include <string>

#include "Vantel/foundation/qmxHTTPWebView.h"
#include "demo/qmxDemoGallery.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace {

// A sample of what the demo's quotes server answers; the gallery runs without a broker.
constexpr const char* kSampleAnswer =
    "{\"ACTION\":\"1001\",\"ERRORNO\":\"0\",\"STOCKCODE\":\"800001\",\"STOCKNAME\":\"演示科技\","
    "\"NEWPRICE\":\"12.34\",\"UPDOWN\":\"+0.56\",\"VOLUME\":\"123456\"}";

void replaceFirst(std::string& text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

void eraseBetween(std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return;
  const size_t end = text.find(to, start);
  if (end == std::string::npos) return;
  text.erase(start, end + to.size() - start);
}

// The demo page with the state its script leaves once answered, and no script: the picture
// must not depend on a server.
std::string answeredDemoPage() {
  std::ifstream in(std::string(QMX_DEMO_SOURCE_DIR) + "/web/qmxdemo.htm");
  std::stringstream source;
  source << in.rdbuf();
  std::string html = source.str();
  eraseBetween(html, "<script>", "</script>");
  eraseBetween(html, "<link rel=\"stylesheet\"", ">");
  replaceFirst(html, "<code id=\"request\"></code>",
               "<code id=\"request\">POST /reqxml Action=1001&amp;StockCode=800001&amp;ReqLinkType=0</code>");
  replaceFirst(html, "<span id=\"status\">sending…</span>", "<span id=\"status\">answered</span>");
  replaceFirst(html, "<pre id=\"answer\" data-state=\"waiting\"></pre>",
               std::string("<pre id=\"answer\" data-state=\"answered\">") + kSampleAnswer + "</pre>");
  return html;
}

void buildWebView(platform::View& root, qmxDemoGallery::Scene& scene) {
  auto web = platform::View::create<qmxHTTPWebView>(root.bounds());
  web->setBblackground(false);
  web->setClBackground(platform::Color::whiteColor());
  root.addSubview(web);
  web->LoadHtmlData(answeredDemoPage());
  auto page = web->getCurWebView();
  if (page) {
    platform::RunLoop::main().runUntil(platform::Clock::shared().after(5),
                                       [&] { return !page->isLoading() && !page->page().url().empty(); });
  }
  if (auto bar = web->progressBar()) {
    bar->restart();
    bar->setProgress(0.6f, false);
  }
  scene.keep(web);
}

}  // namespace

void qmxDemoGallery::addWebEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxHTTPWebView", "", buildWebView});
}
