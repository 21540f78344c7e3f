// The web view's page layout next to headless Chromium on the same pages.
//
// A large page: a 2,000-row table (about 1 MB with its styles) and a script that adds 2,000
// more rows. Goals: opening it, styles included, takes less than Chromium needs for it;
// the script's fill (its DOM work and the layout after it) within 1.5 times Chromium's;
// drawing one screen costs the same for a table of 1,000, 8,000 and 64,000 rows; scrolling a long
// page redraws a frame in under 16 ms.
//
// Chromium's numbers come from the page itself (performance.now() around the same work,
// written into the DOM it dumps), so its process start is not counted; they are reported
// as manual times of the *_Chromium benchmarks. Without chromium those are skipped.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "bench/qmxLayoutBounds.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebPageLayout.h"
#include "bench/qmxPairedFigures.h"

namespace {

using qmxbench::median;

constexpr double kWidth = 640;
constexpr double kScreen = 700;

std::string rowsHtml(int rows, int from = 0) {
  std::string html;
  for (int i = from; i < from + rows; ++i) {
    html += "<tr class=r><td class=code>" + std::to_string(600000 + i) +
            "</td><td class=name>Stock name " + std::to_string(i) +
            "</td><td>12.34</td><td class=up>+0.56%</td><td>1,234,567</td><td>89.01</td>"
            "<td>note for this row, a few words long</td><td>12.30</td><td>12.45</td><td>12.01</td>"
            "<td>2026-12-16 09:30:00</td><td class=name>Exchange board and sector of the company</td>"
            "<td><a href='#r" + std::to_string(i) + "'>details</a></td><td><span class=tag>A</span></td>"
            "<td>padding text to bring the page to the size of a real quotes page, one megabyte</td></tr>\n";
  }
  return html;
}

const char* kStyle = R"(<style>
body { font-family: sans-serif; margin: 12px; background: #fbfbf8; }
table { border-collapse: collapse; width: 100%; }
td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; font-size: 14px; }
td.name { text-align: left; } td.up { color: #c0392b; } tr.r:nth-child(even) { background: #f4f4f4; }
h1 { font-size: 1.3em; color: #0a5fa8; }
</style>)";

// The table page; with `fill`, a script adds 2,000 rows and reads the page's height, which
// lays it out. When `timed` (for Chromium), the script records how long the fill took and the
// height it read; with `laidOutFirst` too, the page is laid out before the fill's timer starts,
// as ours is before BM_ScriptFill's.
std::string page(int rows, bool fill, bool timed = false, bool laidOutFirst = false) {
  std::string html = std::string("<!DOCTYPE html><html><head><title>quotes</title>") + kStyle + "</head><body><h1>Quotes</h1><table id=t>" +
                     rowsHtml(rows) + "</table>";
  if (fill) {
    // The web view has no performance clock: without this the script would stop at its
    // first line on our side and time nothing.
    html += "<script>\nif (typeof performance === 'undefined') globalThis.performance = { now: function () { return Date.now(); } };\n";
    if (laidOutFirst) html += "var before = document.body.offsetHeight;\n";
    html += R"(var t0 = performance.now();
var t = document.getElementById("t");
for (var i = 0; i < 2000; i++) {
  var tr = document.createElement("tr"); tr.className = "r";
  var a = document.createElement("td"); a.className = "code"; a.textContent = String(700000 + i); tr.appendChild(a);
  var b = document.createElement("td"); b.className = "name"; b.textContent = "Added " + i; tr.appendChild(b);
  var c = document.createElement("td"); c.textContent = "1.00"; tr.appendChild(c);
  t.appendChild(tr);
}
var h = document.body.offsetHeight;
var fill = performance.now() - t0;
)";
    if (timed) {
      // The page is parsed, styled, filled and laid out by now: that is its opening.
      html += "document.title = 'timing fill=' + fill + ' open=' + performance.now() + ' height=' + h + ' end';\n";
    }
    html += "</script>";
  }
  return html + "</body></html>";
}

// The fill and the opening are timed in full, with the scripts' bounds off: its read lays
// out 4,000 rows, which counts as the page's script time (past the share on a busy machine)
// and memory (past the budget in a fresh process). The layout's bounds are the engine's.
void unboundScripts() {
  platform::WebEngineOptions options;
  options.watchdogMilliseconds = 0;
  options.scriptShareMilliseconds = 0;
  options.scriptMemoryBytes = 0;
  platform::WebEngine::configure(options);
}

std::shared_ptr<platform::WebPage> openPage(const std::string& html) {
  auto view = platform::WebPage::create();
  view->contentSize(kWidth);  // the host's view has its width before the page loads
  bool done = false;
  view->onLoadFinish = [&done] { done = true; };
  view->loadHTMLString(html);
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(60), [&] { return done; });
  view->onLoadFinish = nullptr;
  return done ? view : nullptr;
}

struct ChromiumTimes {
  double open = -1;  // milliseconds; negative when it failed
  double fill = -1;
  double height = -1;  // document.body.offsetHeight after the fill
};

// Chromium's own times for the page, its window as wide as our page is laid out.
ChromiumTimes chromiumTimes(const std::string& html) {
  char folder[] = "/tmp/qmx-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return {};
  const std::string dir = folder;
  std::ofstream(dir + "/page.html") << html;
  // A page's sans-serif text in the face our web view draws it with (the tests' setting), so
  // both lay out the same text in the same boxes.
  const std::string fonts = std::string(QMX_DEMO_BUNDLE_DIR) + "/../../tests/support/chromium-fonts.conf";
  const std::string command = "FONTCONFIG_FILE=" + fonts + " chromium --headless --no-sandbox --disable-gpu --no-first-run --window-size=" +
                              std::to_string(static_cast<int>(kWidth)) + "," + std::to_string(static_cast<int>(kScreen)) +
                              " --user-data-dir=" + dir + "/profile --dump-dom file://" + dir + "/page.html 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  std::system(("rm -rf " + dir).c_str());
  const size_t title = out.find("<title>timing ");
  if (title == std::string::npos) return {};
  const size_t fill = out.find("fill=", title);
  const size_t open = out.find(" open=", title);
  const size_t height = out.find(" height=", title);
  if (fill == std::string::npos || open == std::string::npos || height == std::string::npos) return {};
  return {std::atof(out.c_str() + open + 6), std::atof(out.c_str() + fill + 5), std::atof(out.c_str() + height + 8)};
}

bool haveChromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

// Opening the large page: parsing, its script (the fill), styles and the first layout.
// Opens `html` once per iteration; closing the page is not part of opening it (Chromium's
// time does not count it either).
void openEachIteration(benchmark::State& state, const std::string& html) {
  unboundScripts();
  for (auto _ : state) {
    auto view = openPage(html);
    if (!view) return state.SkipWithError("the page did not load");
    benchmark::DoNotOptimize(view->contentSize(kWidth));
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
}

void BM_OpenLargePage(benchmark::State& state) {
  const std::string html = page(2000, true);
  state.counters["bytes"] = static_cast<double>(html.size());
  openEachIteration(state, html);
}
BENCHMARK(BM_OpenLargePage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same in a process that has opened a page like it before: what is left once the
// one-off costs (the script engine, fonts, the memory the first page had to map) are paid.
void BM_OpenLargePageAgain(benchmark::State& state) {
  const std::string html = page(2000, true);
  if (!openPage(html)) return state.SkipWithError("the page did not load");
  openEachIteration(state, html);
}
BENCHMARK(BM_OpenLargePageAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenLargePage_Chromium(benchmark::State& state) {
  if (!haveChromium()) return state.SkipWithError("no chromium");
  const std::string html = page(2000, true, true);
  for (auto _ : state) {
    const ChromiumTimes times = chromiumTimes(html);
    if (times.open < 0) return state.SkipWithError("chromium gave no times");
    state.SetIterationTime(times.open / 1000);
  }
}
BENCHMARK(BM_OpenLargePage_Chromium)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The height both sides read after the fill; they must agree for the times to compare the
// same work (set by whichever side ran first).
double fillHeight = -1;

bool sameHeight(benchmark::State& state, double height) {
  state.counters["height"] = height;
  if (height <= 0) {
    state.SkipWithError("the fill read no height");
    return false;
  }
  if (fillHeight < 0) fillHeight = height;
  if (height != fillHeight) {
    state.SkipWithError(("the fill read height " + std::to_string(height) + ", the other side " +
                         std::to_string(fillHeight)).c_str());
    return false;
  }
  return true;
}

// The script's fill of 2,000 rows and the layout its read of the height forces, on a page
// laid out before the timer starts.
void BM_ScriptFill(benchmark::State& state) {
  const std::string fill = page(0, true);
  const std::string script = fill.substr(fill.find("<script>") + 8, fill.find("</script>") - fill.find("<script>") - 8);
  unboundScripts();
  for (auto _ : state) {
    state.PauseTiming();
    auto view = openPage(page(2000, false));
    if (!view) return state.SkipWithError("the page did not load");
    view->contentSize(kWidth);
    state.ResumeTiming();
    view->evaluateScript(script);
    benchmark::DoNotOptimize(view->contentSize(kWidth));
    state.PauseTiming();
    const double height = std::atof(view->evaluateScript("String(h)").c_str());
    if (!sameHeight(state, height)) return;
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScriptFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScriptFill_Chromium(benchmark::State& state) {
  if (!haveChromium()) return state.SkipWithError("no chromium");
  const std::string html = page(2000, true, true, true);
  for (auto _ : state) {
    const ChromiumTimes times = chromiumTimes(html);
    if (times.fill < 0) return state.SkipWithError("chromium gave no times");
    if (!sameHeight(state, times.height)) return;
    state.SetIterationTime(times.fill / 1000);
  }
}
BENCHMARK(BM_ScriptFill_Chromium)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// What the layout's bounds cost an ordinary page: the large page laid out afresh (building
// the laid-out tree, styles and all) under the engine's bounds (1) and under none (0).
void BM_LayOutLargePage(benchmark::State& state) {
  const auto document = platform::WebDocument::parse(page(2000, false));
  const platform::WebEngineOptions options = qmxLayoutOptions(state.range(0) != 0);
  for (auto _ : state) {
    platform::WebPageLayout layout;
    layout.setOptions(options);
    benchmark::DoNotOptimize(layout.contentSize(*document, kWidth));
    if (layout.halted()) return state.SkipWithError("the page was halted");
  }
}
BENCHMARK(BM_LayOutLargePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same in pairs in one run: one pass under the engine's bounds (what a pass hands the
// engine counted and capped, and its parse tried first where the markup needs it) against
// one under none. The time reported is the bounded pass's; the ratios are the figures.
void BM_LayOutLargePageBoundedAndNot(benchmark::State& state) {
  const auto document = platform::WebDocument::parse(page(2000, false));
  // The bounds but those in wall time, which a machine loaded by other work could pass.
  platform::WebEngineOptions bounded = qmxLayoutOptions(true);
  bounded.layoutMilliseconds = 0;
  const platform::WebEngineOptions unbounded = qmxLayoutOptions(false);
  std::vector<double> with;
  std::vector<double> without;
  auto pass = [&document](const platform::WebEngineOptions& options) {
    platform::WebPageLayout layout;
    layout.setOptions(options);
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(layout.contentSize(*document, kWidth));
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    return layout.halted() ? -1.0 : us;
  };
  bool first = true;
  for (auto _ : state) {
    double w = 0;
    if (first) w = pass(bounded);
    without.push_back(pass(unbounded));
    if (!first) w = pass(bounded);
    if (w < 0) return state.SkipWithError("the page was halted");
    with.push_back(w);
    state.SetIterationTime(w / 1e6);
    first = !first;
  }
  const double withMin = *std::min_element(with.begin(), with.end());
  const double withoutMin = *std::min_element(without.begin(), without.end());
  state.counters["with_min_ms"] = withMin / 1000;
  state.counters["with_med_ms"] = median(with) / 1000;
  state.counters["without_min_ms"] = withoutMin / 1000;
  state.counters["without_med_ms"] = median(without) / 1000;
  state.counters["ratio_min"] = withMin / withoutMin;
  state.counters["ratio_med"] = median(with) / median(without);
}
BENCHMARK(BM_LayOutLargePageBoundedAndNot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

// A plain table of 4,000 rows of three short cells, no style sheet of its own: what a page
// that fills a table and reads its height has laid out, all of it styled by the master sheet.
void BM_LayOutPlainTable(benchmark::State& state) {
  std::string html = "<table id='quotes'><tbody id='rows'>";
  for (int i = 0; i < 4000; ++i) {
    html += "<tr><td>Stock " + std::to_string(i) + "</td><td>" + std::to_string(100 + i % 97) +
            ".25</td><td>+1.5%</td></tr>";
  }
  const auto document = platform::WebDocument::parse(html + "</tbody></table>");
  const platform::WebEngineOptions options = qmxLayoutOptions(true);
  for (auto _ : state) {
    platform::WebPageLayout layout;
    layout.setOptions(options);
    benchmark::DoNotOptimize(layout.contentSize(*document, 320));
    if (layout.halted()) return state.SkipWithError("the page was halted");
  }
}
BENCHMARK(BM_LayOutPlainTable)->Unit(benchmark::kMillisecond);

// One screen from the middle of a page of N rows: the same cost for 1,000 and 8,000 (a
// page of these rows holds about 6,000 within the document's node cap).
void BM_DrawOneScreen(benchmark::State& state) {
  auto view = openPage(page(static_cast<int>(state.range(0)), false));
  if (!view) return state.SkipWithError("the page did not load");
  const double height = view->contentSize(kWidth).height;
  platform::CairoContext context(platform::Size{kWidth, kScreen});
  const double top = height / 2;
  for (auto _ : state) {
    context.save();
    context.translate(0, -top);
    view->draw(context, platform::Rect(0, 0, kWidth, height), platform::Rect(0, top, kWidth, kScreen));
    context.restore();
  }
}
BENCHMARK(BM_DrawOneScreen)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

// One screen from the middle of a table of N one-cell rows (64,000 fit in the node cap): the
// same cost for 1,000, 8,000 and 64,000. Laid out without the time bound, which the engine's
// table layout of 64,000 rows would pass on a busy machine.
void BM_DrawOneScreenOfLongTable(benchmark::State& state) {
  std::string html = "<table>";
  for (int i = 0; i < state.range(0); ++i) html += "<tr><td>r" + std::to_string(i) + "</td></tr>";
  const auto document = platform::WebDocument::parse(html + "</table>");
  platform::WebPageLayout layout;
  platform::WebEngineOptions options;
  options.layoutMilliseconds = 0;
  layout.setOptions(options);
  const double height = layout.contentSize(*document, kWidth).height;
  if (layout.halted() || height <= 0) return state.SkipWithError("the page was not laid out");
  platform::CairoContext context(platform::Size{kWidth, kScreen});
  const double top = height / 2;
  for (auto _ : state) {
    context.save();
    context.translate(0, -top);
    layout.draw(*document, context, platform::Rect(0, 0, kWidth, height), platform::Rect(0, top, kWidth, kScreen));
    context.restore();
  }
}
BENCHMARK(BM_DrawOneScreenOfLongTable)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMicrosecond);

// One screen of N absolutely positioned boxes, each with a z-index of its own, all in view:
// the cost grows with N, not with its square. Without the drawing's time bound, so the whole
// drawing is measured.
void BM_DrawPositionedBoxes(benchmark::State& state) {
  std::string html = "<body style='margin:0'>";
  for (int i = 0; i < state.range(0); ++i) {
    html += "<div style='position:absolute;left:" + std::to_string(i % 600) + "px;top:" + std::to_string((i / 600) % 600) +
            "px;width:8px;height:8px;background:#c33;z-index:" + std::to_string(i % 2 == 0 ? i : -i) + "'></div>";
  }
  const auto document = platform::WebDocument::parse(html + "</body>");
  platform::WebPageLayout layout;
  platform::WebEngineOptions options;
  options.layoutMilliseconds = 0;
  options.drawMilliseconds = 0;
  layout.setOptions(options);
  layout.contentSize(*document, kWidth);
  if (layout.halted()) return state.SkipWithError("the page was not laid out");
  platform::CairoContext context(platform::Size{kWidth, kScreen});
  for (auto _ : state) layout.draw(*document, context, platform::Rect(0, 0, kWidth, kScreen));
}
BENCHMARK(BM_DrawPositionedBoxes)->Arg(1000)->Arg(10000)->Arg(90000)->Unit(benchmark::kMillisecond);

// 20,000 positioned boxes, each with a z-index of its own, under 120 nested blocks, in view
// (arg 0) or all below the screen (arg 1): the drawing walked the tree once per z-index (12 s
// a drawing off screen). Without the drawing's time bound, so the whole drawing is measured.
std::string nestedBoxesPage(bool offScreen) {
  std::string html = "<body style='margin:0'>";
  for (int i = 0; i < 120; ++i) html += "<div>";
  const int top = offScreen ? 100'000 : 0;
  for (int i = 0; i < 20'000; ++i) {
    html += "<div style='position:absolute;left:" + std::to_string(i % 600) + "px;top:" + std::to_string(top + i / 600) +
            "px;width:8px;height:8px;background:#c33;z-index:" + std::to_string(i % 2 == 0 ? i : -i) + "'></div>";
  }
  for (int i = 0; i < 120; ++i) html += "</div>";
  return html + "</body>";
}

void BM_DrawNestedPositionedBoxes(benchmark::State& state) {
  const auto document = platform::WebDocument::parse(nestedBoxesPage(state.range(0) != 0));
  platform::WebPageLayout layout;
  platform::WebEngineOptions options;
  options.layoutMilliseconds = 0;
  options.drawMilliseconds = 0;
  layout.setOptions(options);
  layout.contentSize(*document, kWidth);
  if (layout.halted()) return state.SkipWithError("the page was not laid out");
  platform::CairoContext context(platform::Size{kWidth, kScreen});
  for (auto _ : state) layout.draw(*document, context, platform::Rect(0, 0, kWidth, kScreen));
}
BENCHMARK(BM_DrawNestedPositionedBoxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same under the engine's drawing bound, as a host draws frames: each frame is one
// iteration; the counters give the frames until the drawing was whole (each at most the bound,
// and about as many as the whole drawing takes bounds) and the longest frame.
void BM_DrawNestedPositionedBoxesInFrames(benchmark::State& state) {
  const auto document = platform::WebDocument::parse(nestedBoxesPage(state.range(0) != 0));
  platform::WebPageLayout layout;
  platform::WebEngineOptions options;
  options.layoutMilliseconds = 0;
  layout.setOptions(options);
  layout.contentSize(*document, kWidth);
  if (layout.halted()) return state.SkipWithError("the page was not laid out");
  double frames = 0;
  double wholeAfter = 0;
  double longest = 0;
  for (auto _ : state) {
    platform::CairoContext context(platform::Size{kWidth, kScreen});
    const auto start = std::chrono::steady_clock::now();
    const bool whole = layout.draw(*document, context, platform::Rect(0, 0, kWidth, kScreen));
    longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ++frames;
    if (whole && wholeAfter == 0) wholeAfter = frames;
  }
  state.counters["frames_until_whole"] = wholeAfter;
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_DrawNestedPositionedBoxesInFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

// Scrolling: each frame draws the screen 40 points further down (goal: under 16 ms).
void BM_ScrollFrame(benchmark::State& state) {
  auto view = openPage(page(8000, false));
  if (!view) return state.SkipWithError("the page did not load");
  const double height = view->contentSize(kWidth).height;
  platform::CairoContext context(platform::Size{kWidth, kScreen});
  double top = 0;
  for (auto _ : state) {
    top = top + 40 > height - kScreen ? 0 : top + 40;
    context.save();
    context.translate(0, -top);
    view->draw(context, platform::Rect(0, 0, kWidth, height), platform::Rect(0, top, kWidth, kScreen));
    context.restore();
  }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
