// The web engine's document against hostile and large pages: parsing nested markup must take
// time in proportion to its length (compare the per-byte times of 15,000 to 60,000 levels),
// a large page is parsed whole (on a worker in the engine), and the main thread's part, one
// slice of the build, must stay short whatever the page's size.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/ui/web/WebDocument.h"

namespace {

std::string nested(size_t levels) {
  std::string html = "<body>";
  for (size_t i = 0; i < levels; ++i) {
    html += "<div>";
  }
  return html + "bottom</body>";
}

std::string rows(size_t bytes) {
  std::string html = "<title>rows</title><table>";
  for (size_t i = 0; html.size() < bytes; ++i) {
    html += "<tr><td class='code'>" + std::to_string(600000 + i % 1000) + "</td><td>12.34</td><td>+0.56%</td></tr>";
  }
  return html + "</table>";
}

void BM_ParseNestedMarkup(benchmark::State& state) {
  const std::string html = nested(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::WebDocument::parse(html));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_ParseNestedMarkup)->Arg(15'000)->Arg(30'000)->Arg(60'000)->Unit(benchmark::kMillisecond);

void BM_ParseLargePage(benchmark::State& state) {
  const std::string html = rows(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::WebDocument::parseMarkup(html));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_ParseLargePage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// One slice of 2000 nodes, as the page builds between turns of the main loop.
void BM_BuildOneSlice(benchmark::State& state) {
  const auto markup = platform::WebDocument::parseMarkup(rows(static_cast<size_t>(state.range(0)) << 20));
  std::unique_ptr<platform::WebDocument> document;
  for (auto _ : state) {
    if (!document || document->isComplete()) {
      state.PauseTiming();
      document = platform::WebDocument::begin(markup);
      state.ResumeTiming();
    }
    document->importSome(2000);
  }
}
BENCHMARK(BM_BuildOneSlice)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
