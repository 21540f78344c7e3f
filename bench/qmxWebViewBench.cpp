// The web view with the demo page: the time from asking for the load to the end of its load
// (the page parsed, its script run, the load event fired), and what page views cost in
// memory: the process's resident bytes and the bytes held through operator new, per view,
// for 1 and 20 page views held at once (20 must cost at most 20 times one).
//
// The page is loaded as an HTML text without a base URL, so its own request fails at once
// and nothing leaves the process; the style sheet link is taken out for the same reason.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "Vantel/foundation/qmxUIWebView.h"
#include "bench/qmxLayoutBounds.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPageLayout.h"
#include "bench/qmxCountedHeap.h"

namespace {

std::string demoPage() {
  std::ifstream in(std::string(QMX_DEMO_BUNDLE_DIR) + "/../web/qmxdemo.htm");
  std::stringstream source;
  source << in.rdbuf();
  std::string html = source.str();
  const size_t link = html.find("<link rel=\"stylesheet\"");
  if (link != std::string::npos) html.erase(link, html.find('>', link) + 1 - link);
  return html;
}

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// A page view with the demo page loaded; null when the load did not end in time.
std::shared_ptr<qmxUIWebView> loadedView(const std::string& html) {
  auto view = platform::View::create<qmxUIWebView>(platform::Rect(0, 0, 320, 568));
  bool finished = false;
  struct Done : platform::WebViewDelegate {
    bool* flag;
    explicit Done(bool* f) : flag(f) {}
    void webViewDidFinishLoad(platform::WebView&) override { *flag = true; }
  };
  auto delegate = std::make_shared<Done>(&finished);
  view->setDelegate(delegate);
  view->loadHTMLString(html);
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(10), [&] { return finished; });
  view->setDelegate({});
  return finished ? view : nullptr;
}

void BM_DemoPageLoadToScriptReady(benchmark::State& state) {
  const std::string html = demoPage();
  if (html.empty()) return state.SkipWithError("demo page not found");
  auto view = platform::View::create<qmxUIWebView>(platform::Rect(0, 0, 320, 568));
  int finished = 0;
  struct Done : platform::WebViewDelegate {
    int* count;
    explicit Done(int* c) : count(c) {}
    void webViewDidFinishLoad(platform::WebView&) override { ++*count; }
  };
  auto delegate = std::make_shared<Done>(&finished);
  view->setDelegate(delegate);
  for (auto _ : state) {
    const int before = finished;
    view->loadHTMLString(html);
    platform::RunLoop::main().runUntil(platform::Clock::shared().after(10), [&] { return finished > before; });
    if (finished == before) return state.SkipWithError("the page did not finish loading");
  }
  // Let the page's failed request settle before the view goes.
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(0.05), [] { return false; });
}
BENCHMARK(BM_DemoPageLoadToScriptReady)->Unit(benchmark::kMillisecond);

// What the layout's bounds cost the demo page: laid out afresh under the engine's bounds (1)
// and under none (0).
void BM_DemoPageLayout(benchmark::State& state) {
  const std::string html = demoPage();
  if (html.empty()) return state.SkipWithError("demo page not found");
  const auto document = platform::WebDocument::parse(html);
  const platform::WebEngineOptions options = qmxLayoutOptions(state.range(0) != 0);
  for (auto _ : state) {
    platform::WebPageLayout layout;
    layout.setOptions(options);
    benchmark::DoNotOptimize(layout.contentSize(*document, 320));
    if (layout.halted()) return state.SkipWithError("the page was halted");
  }
}
BENCHMARK(BM_DemoPageLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MemoryPerPageView(benchmark::State& state) {
  const std::string html = demoPage();
  if (html.empty()) return state.SkipWithError("demo page not found");
  const size_t views = static_cast<size_t>(state.range(0));
  // One view made and dropped first, so the engine's one-time set-up is not counted.
  loadedView(html);
  double rssPerView = 0;
  double heapPerView = 0;
  for (auto _ : state) {
    const size_t rssBefore = residentBytes();
    const size_t heapBefore = qmxCountedHeap::live();
    std::vector<std::shared_ptr<qmxUIWebView>> held;
    for (size_t i = 0; i < views; ++i) {
      auto view = loadedView(html);
      if (!view) return state.SkipWithError("a page did not finish loading");
      held.push_back(std::move(view));
    }
    rssPerView = static_cast<double>(residentBytes() - std::min(residentBytes(), rssBefore)) / static_cast<double>(views);
    heapPerView = static_cast<double>(qmxCountedHeap::live() - std::min(qmxCountedHeap::live(), heapBefore)) / static_cast<double>(views);
    state.PauseTiming();
    held.clear();
    platform::RunLoop::main().runUntil(platform::Clock::shared().after(0.05), [] { return false; });
    state.ResumeTiming();
  }
  state.counters["rss_bytes_per_view"] = rssPerView;
  state.counters["heap_bytes_per_view"] = heapPerView;
}
BENCHMARK(BM_MemoryPerPageView)->Arg(1)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
