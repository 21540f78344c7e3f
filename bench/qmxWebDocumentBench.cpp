// The web engine's document against hostile and large pages: parsing nested markup must take
// time in proportion to its length (compare the per-byte times of 15,000 to 60,000 levels),
// a large page is parsed whole (on a worker in the engine), and the main thread's part, one
// slice of the build, must stay short whatever the page's size. Markup the parser would
// multiply (formatting elements made again in each later paragraph, item or row) is cut at
// the node cap as it is parsed: each such page's parse is timed, with the most the process
// grew by while it ran (peak_growth_mb, resident; several times the heap under the
// sanitizers).

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebDocumentMarkup.h"
#include "bench/qmxPairedFigures.h"

namespace {

using qmxbench::median;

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

std::string numbered(const std::string& before, size_t count, const std::string& after) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += before + std::to_string(i) + after;
  }
  return out;
}

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

// An ordinary page of about `bytes`: headings, paragraphs with links and emphasis, lists and
// a table of figures.
std::string ordinaryPage(size_t bytes) {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=utf-8><title>Market news</title>"
      "<style>body{font-family:sans-serif} .up{color:#c0392b} td{padding:2px 6px}</style></head><body>";
  for (size_t i = 0; html.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    html += "<h2 id=s" + n + ">Section " + n + "</h2><p>Shares of <a href='/quote/" + n + "'>Company " + n +
            "</a> rose <b class=up>+1.2%</b> in early trading, as <em>investors</em> weighed the results "
            "against the forecast; volume was <strong>above</strong> its thirty-day average.</p>"
            "<ul><li><a href='/news/" + n + "a'>Results</a></li><li><a href='/news/" + n + "b'>Outlook</a></li></ul>"
            "<table><tbody><tr><th>Open</th><th>High</th><th>Low</th></tr><tr><td>12.30</td><td>12.45</td>"
            "<td>12.01</td></tr></tbody></table>\n";
  }
  return html + "</body></html>";
}


// Both sides in pairs in one run, which goes first alternating; the figures are each side's
// minimum and median and their ratios. The time reported is the first side's.
template <typename Measured, typename Plain, typename Prepare>
void timePairs(benchmark::State& state, Measured measured, Plain plain, Prepare prepare) {
  qmxbench::pairsInTurns(
      state, "with", [&] { return qmxbench::timed(measured); }, "without", [&] { return qmxbench::timed(plain); },
      prepare);
}

// What the parse's meter costs an ordinary page of 1 MB: the parse as a page's (its blocks
// from the meter's slabs, charged as the slabs are taken, and given back with them), and the
// same parse with the parser's own allocator (its output freed block by block).
void BM_ParseOrdinaryPageMeteredAndNot(benchmark::State& state) {
  const std::string html = platform::webdocument::limitNesting(ordinaryPage(1u << 20));
  const GumboOptions options = platform::webdocument::parserOptions();
  std::string source;
  timePairs(
      state,
      [&] {
        const auto parse = platform::webdocument::parseWithin(source, options, platform::WebDocument::kMaxNodes + 4);
        benchmark::DoNotOptimize(parse.output);
      },
      [&] {
        GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&options, output);
      },
      [&] { source = html; });
  state.counters["bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_ParseOrdinaryPageMeteredAndNot)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The worst inputs found: unbounded, each takes gigabytes.
std::string multiplying(int64_t kind) {
  switch (kind) {
    case 0: {  // 70 KB: ten paragraphs of 500 bold elements of their own id, then 2,000 paragraphs
      std::string html;
      for (int round = 0; round < 10; ++round) {
        html += "<p>" + numbered("<b id=" + std::to_string(round) + "-", 500, ">") + "</p>";
      }
      return html + repeated("<p>x</p>", 2000);
    }
    case 1:  // fonts of their own size left open over each list item
      return "<ul><li>" + numbered("<font size=", 500, ">") + repeated("<li>x", 20'000) + "</ul>";
    case 2:  // bold misnested in each table row
      return "<table>" + numbered("<tr><b id=", 3000, ">x") + "</table>";
    default:  // bold with a 100 KB title over each paragraph
      return "<p><b title='" + std::string(100'000, 't') + "'>" + repeated("<p>x</p>", 20'000);
  }
}

size_t statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      return static_cast<size_t>(std::stoull(line.substr(std::string(field).size())));
    }
  }
  return 0;
}

template <typename Parse>
void timeParse(benchmark::State& state, const Parse& parse) {
  const std::string html = multiplying(state.range(0));
  double growth = 0;
  for (auto _ : state) {
    const size_t before = statusKilobytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    parse(html);
    const size_t peak = statusKilobytes("VmHWM:");
    growth = std::max(growth, peak > before ? static_cast<double>(peak - before) / 1024 : 0.0);
  }
  state.counters["peak_growth_mb"] = growth;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

// As a page's document (what the page keeps: at most the node cap).
void BM_ParseMultiplyingMarkup(benchmark::State& state) {
  timeParse(state, [](const std::string& html) { benchmark::DoNotOptimize(platform::WebDocument::parse(html)); });
}
BENCHMARK(BM_ParseMultiplyingMarkup)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// As the layout engine's parse is checked before it runs: the parser's own options, which
// keep every parse error with a copy of the open elements.
void BM_FitMultiplyingMarkupForTheLayout(benchmark::State& state) {
  timeParse(state, [](const std::string& html) {
    benchmark::DoNotOptimize(platform::WebDocument::fitForParser(html, platform::WebDocument::kMaxNodes));
  });
}
BENCHMARK(BM_FitMultiplyingMarkupForTheLayout)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
