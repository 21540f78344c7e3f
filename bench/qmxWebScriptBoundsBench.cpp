// What the page's bounds cost an ordinary page's script: the same work (rows of quotes
// filtered, formatted with padding, joined, sorted, written as JSON, text replaced, a small
// typed array) run in a page, whose
// bootstrap caps the built-ins, and in a bare script context without the caps. Both go
// through the engine's entries (limits, promise jobs, memory sampling) alike; the ratio of
// the two is the caps' cost. Entry measures one tiny entry into a page's script (the entry's
// own bookkeeping and the run of its promise jobs).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebScriptContext.h"

namespace {

const char* const kWork = R"JS(
function work() {
  const rows = [];
  for (let i = 0; i < 200; i++) rows.push({ code: String(600000 + i), price: 10 + i / 100, change: (i % 7) - 3 });
  const shown = rows.filter(r => r.change >= 0)
                    .map(r => r.code.padStart(8, " ") + " " + r.price.toFixed(2).padEnd(8, "0"));
  const text = shown.join("\n");
  const bytes = new Uint8Array(256);
  bytes.fill(1);
  const sorted = rows.slice().sort((a, b) => b.price - a.price).map(r => r.price);
  const line = "-".repeat(40);
  const index = Array.from({ length: 16 }, (v, i) => i).concat([1]);
  const json = JSON.stringify(rows.slice(0, 50));
  const cleaned = text.replace(/\s+/g, " ").replaceAll("-", "+").concat(line);
  return text.length + sorted.length + line.length + index.length + new Array(8).fill(0).length + bytes[3] +
         json.length + cleaned.length;
}
)JS";

std::shared_ptr<platform::WebPage> loadedPage() {
  auto page = platform::WebPage::create();
  bool finished = false;
  page->onLoadFinish = [&finished] { finished = true; };
  page->loadHTMLString("<p>quotes</p>");
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(10), [&] { return finished; });
  page->onLoadFinish = nullptr;
  return page;
}

void BM_OrdinaryScript_CappedPage(benchmark::State& state) {
  auto page = loadedPage();
  page->evaluateScript(kWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(page->evaluateScript("work()"));
  }
}
BENCHMARK(BM_OrdinaryScript_CappedPage);

void BM_OrdinaryScript_BareContext(benchmark::State& state) {
  auto context = platform::WebScriptContext::create();
  context->evaluate(kWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(context->evaluate("work()"));
  }
}
BENCHMARK(BM_OrdinaryScript_BareContext);

void BM_Entry(benchmark::State& state) {
  auto page = loadedPage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(page->evaluateScript("1"));
  }
}
BENCHMARK(BM_Entry);

}  // namespace
