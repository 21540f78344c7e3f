// What the drawing's time bound costs an ordinary page: one screen of a page drawn under the
// engine's bound and under none, side by side in the same run (goal: at most 5 % more).
//
// Both sides are the same document laid out alike in a layout of its own; only the drawing
// bound differs. The screens are drawn in pairs, in turns (which goes first alternates, so
// neither always finds the caches the other warmed), on a machine others load as well: the
// minimum and median of each side over the same run are the figures, and their ratios. The
// time reported is the bounded side's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CairoContext.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPageLayout.h"
#include "bench/qmxPairedFigures.h"

namespace {

using qmxbench::median;

constexpr double kWidth = 640;
constexpr double kScreen = 700;

// A quotes table, as the layout benchmark's large page: 15 cells a row, styled.
std::string tablePage(int rows) {
  std::string html =
      "<!DOCTYPE html><html><head><style>"
      "body { font-family: sans-serif; margin: 12px; background: #fbfbf8; }"
      "table { border-collapse: collapse; width: 100%; }"
      "td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; font-size: 14px; }"
      "td.name { text-align: left; } td.up { color: #c0392b; } tr.r:nth-child(even) { background: #f4f4f4; }"
      "h1 { font-size: 1.3em; color: #0a5fa8; }"
      "</style></head><body><h1>Quotes</h1><table>";
  for (int i = 0; i < rows; ++i) {
    html += "<tr class=r><td class=code>" + std::to_string(600000 + i) + "</td><td class=name>Stock name " +
            std::to_string(i) +
            "</td><td>12.34</td><td class=up>+0.56%</td><td>1,234,567</td><td>89.01</td>"
            "<td>note for this row, a few words long</td><td>12.30</td><td>12.45</td><td>12.01</td>"
            "<td>2026-12-16 09:30:00</td><td class=name>Exchange board and sector of the company</td>"
            "<td><a href='#r" + std::to_string(i) + "'>details</a></td><td><span class=tag>A</span></td>"
            "<td>padding text to bring the page to the size of a real quotes page</td></tr>\n";
  }
  return html + "</table></body></html>";
}

// An article: headings, paragraphs of text, a list and a few floated boxes.
std::string textPage(int sections) {
  std::string html = "<!DOCTYPE html><html><body style='font-family:sans-serif;margin:16px'>";
  for (int i = 0; i < sections; ++i) {
    html += "<h2>Section " + std::to_string(i) + "</h2>";
    html += "<div style='float:right;width:120px;height:60px;background:#dde;margin:4px'>aside " +
            std::to_string(i) + "</div>";
    for (int p = 0; p < 3; ++p) {
      html += "<p>The market opened higher on <b>steady</b> buying in the morning session, and the index "
              "closed with a gain of <i>half a percent</i>; volume was close to the average of the last "
              "twenty days, with <a href='#x'>banks</a> and insurers leading.</p>";
    }
    html += "<ul><li>first point</li><li>second point</li><li>third point</li></ul>";
  }
  return html + "</body></html>";
}


// One screen from the middle of the page, under the drawing bound and under none, in pairs.
void drawScreenPairs(benchmark::State& state, const std::string& html) {
  const auto document = platform::WebDocument::parse(html);
  platform::WebEngineOptions bounded;
  bounded.layoutMilliseconds = 0;  // the layouts are not what is measured
  platform::WebEngineOptions unbounded = bounded;
  unbounded.drawMilliseconds = 0;
  platform::WebPageLayout withBound;
  platform::WebPageLayout withoutBound;
  withBound.setOptions(bounded);
  withoutBound.setOptions(unbounded);
  const double height = withBound.contentSize(*document, kWidth).height;
  withoutBound.contentSize(*document, kWidth);
  if (withBound.halted() || withoutBound.halted() || height <= kScreen) {
    return state.SkipWithError("the page was not laid out");
  }
  platform::CairoContext context(platform::Size{kWidth, kScreen});
  const double top = std::max(0.0, height / 2 - kScreen / 2);
  const platform::Rect rect(0, 0, kWidth, height);
  const platform::Rect shown(0, top, kWidth, kScreen);
  bool cut = false;
  auto timed = [&](platform::WebPageLayout& layout) {
    context.save();
    context.translate(0, -top);
    const auto t0 = std::chrono::steady_clock::now();
    cut |= !layout.draw(*document, context, rect, shown);
    const auto t1 = std::chrono::steady_clock::now();
    context.restore();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
  };
  timed(withBound);
  timed(withoutBound);
  qmxbench::pairsInTurns(state, "bound", [&] { return timed(withBound); }, "none", [&] { return timed(withoutBound); });
  if (cut) return state.SkipWithError("a screen was cut by the bound: it would not be one whole screen");
}

void BM_TableScreenBoundAgainstNone(benchmark::State& state) { drawScreenPairs(state, tablePage(1000)); }
BENCHMARK(BM_TableScreenBoundAgainstNone)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_TextScreenBoundAgainstNone(benchmark::State& state) { drawScreenPairs(state, textPage(60)); }
BENCHMARK(BM_TextScreenBoundAgainstNone)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
