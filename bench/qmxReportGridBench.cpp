// The quote report grid on a phone screen (320 x 568 points at scale 2):
// - one screen of a quote grid drawn into the Cairo context, next to drawing the very
//   texts that screen shows (the titles, the names and codes of the fixed column and the
//   scrolling columns in sight), at the same places, in the same fonts and colours, with
//   Pango straight into a Cairo surface of the same size (goal: the grid within 1.5 times
//   of it), and the same texts drawn one by one through the screen layer's context (what
//   the context's text drawing itself costs over Pango's);
// - the grid's screen again when every value shown changed since the frame before (no
//   laid-out text of the last frame can be drawn again);
// - setting a window of rows (CreatePageData with three pages of rows, and the layout it
//   asks for);
// - one scroll step (the data moved down by a row, the parts following, the screen drawn
//   again) with windows of 100 and 1,000 rows side by side: its cost must follow the rows
//   on show, not the rows held.
// Counters: "texts" per screen, "rows" held.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"
#include "platform/core/Text.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"

namespace {

constexpr double kScreenWidth = 320;
constexpr double kScreenHeight = 568;
constexpr double kScale = 2;

std::shared_ptr<QMXGridData> cell(std::string text, platform::Color color) {
  auto c = std::make_shared<QMXGridData>();
  c->setText(std::move(text));
  c->setTextColor(color);
  return c;
}

std::shared_ptr<const QMXUIReportGridView::Titles> quoteTitles() {
  auto titles = std::make_shared<QMXUIReportGridView::Titles>();
  for (const char* text : {"名称", "最新", "涨幅", "涨跌", "总手", "总额", "换手率", "振幅", "量比", "代码"}) {
    auto t = std::make_shared<QMXGridDataTitle>();
    t->setText(text);
    t->setTagValue();
    titles->push_back(t);
  }
  return titles;
}

// Row i of a quote list: name, 8 values, code (the code goes under the name).
std::shared_ptr<QMXGridDataRow> quoteRow(int64_t i) {
  const platform::Color up(1, 0.2, 0.2);
  const platform::Color down(0.2, 0.7, 0.2);
  const platform::Color& c = i % 3 == 0 ? down : up;
  return std::make_shared<QMXGridDataRow>(QMXGridDataRow{
      cell(platform::format("演示股份%03d", {i % 1000}), platform::Color::whiteColor()),
      cell(platform::format("%d.%02d", {10 + i % 40, i % 100}), c), cell(platform::format("%d.%02d%%", {i % 10, i % 97}), c),
      cell(platform::format("%d.%02d", {i % 3, i % 89}), c), cell(platform::format("%d", {12345 + i * 7}), c),
      cell(platform::format("%d.%d亿", {i % 50, i % 10}), c), cell(platform::format("%d.%02d%%", {i % 7, i % 61}), c),
      cell(platform::format("%d.%02d%%", {i % 5, i % 53}), c), cell(platform::format("%d.%02d", {1 + i % 2, i % 71}), c),
      cell(platform::format("6%05d", {i % 100000}), platform::Color::gray())});
}

std::shared_ptr<QMXGridDataRows> quoteRows(int64_t count) {
  auto rows = std::make_shared<QMXGridDataRows>();
  for (int64_t i = 0; i < count; ++i) rows->push_back(quoteRow(i + 1));
  return rows;
}

// A phone-screen quote grid showing `count` rows; 0: a window of three pages.
std::shared_ptr<QMXUIReportGridView> quoteGrid(int64_t count) {
  auto grid = platform::View::create<QMXUIReportGridView>();
  grid->setHaveCode(true);
  grid->setBGridLines(true);
  if (count > 0) {
    // One window of every row: no paging.
    grid->setNReqPage(0);
    grid->setRowCount(count);
  }
  grid->setFrame(platform::Rect(0, 0, kScreenWidth, kScreenHeight));
  grid->CreatePageData(quoteRows(count > 0 ? count : grid->rowCount()), quoteTitles(), 0);
  grid->layoutIfNeeded();
  return grid;
}

// The texts one screen of the grid shows, each with its rectangle on the screen and its
// style, as the grid hands them to its context.
// A text handed over but lying wholly outside the clip in force or the screen is not
// shown and is left out.
std::vector<platform::RecordingContext::Operation> screenTexts(QMXUIReportGridView& grid) {
  platform::RecordingContext recording;
  platform::drawViewTree(grid, recording);
  const platform::Rect screen(0, 0, kScreenWidth, kScreenHeight);
  std::vector<platform::RecordingContext::Operation> shown;
  for (const auto& op : recording.operationsOf(platform::RecordingContext::Kind::Text)) {
    const platform::Rect seen = op.clip.isNull() ? screen : op.clip.intersection(screen);
    if (op.text.empty() || !seen.intersects(op.rect)) continue;
    shown.push_back(op);
  }
  return shown;
}

void BM_QuoteGridScreenIntoCairo(benchmark::State& state) {
  auto grid = quoteGrid(0);
  platform::CairoContext context({kScreenWidth, kScreenHeight}, kScale);
  for (auto _ : state) platform::drawViewTree(*grid, context);
  state.counters["texts"] = static_cast<double>(screenTexts(*grid).size());
}
BENCHMARK(BM_QuoteGridScreenIntoCairo)->Unit(benchmark::kMicrosecond);

// The worst case for the context's kept layouts: between two frames every value of every
// row changes (the names and codes stay), so each value shown is a text never drawn
// before. What a frame costs when every price ticks.
void BM_QuoteGridScreenEveryValueChanged(benchmark::State& state) {
  auto grid = quoteGrid(0);
  const auto rows = quoteRows(grid->rowCount());
  grid->CreatePageData(rows, quoteTitles(), 0);
  grid->layoutIfNeeded();
  platform::CairoContext context({kScreenWidth, kScreenHeight}, kScale);
  int64_t frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++frame;
    // Values like today's prices in length; none repeats within a hundred frames.
    for (size_t i = 0; i < rows->size(); ++i) {
      auto& row = *(*rows)[i];
      for (size_t col = 1; col + 1 < row.size(); ++col) {
        const int64_t v = (frame * 997 + static_cast<int64_t>(i * 8 + col)) % 100000;
        row[col]->setText(platform::format("%d.%02d", {v / 100, v % 100}));
      }
    }
    state.ResumeTiming();
    platform::drawViewTree(*grid, context);
  }
  state.counters["texts"] = static_cast<double>(screenTexts(*grid).size());
}
BENCHMARK(BM_QuoteGridScreenEveryValueChanged)->Unit(benchmark::kMicrosecond);

// The same texts at the same places, in the same fonts and colours, drawn with one Pango
// layout straight into a Cairo surface: the least any drawing of that screen's texts can
// cost. A text too wide for its rectangle is cut with an ellipsis, as the grid cuts it.
void BM_SameTextsWithPangoDirectly(benchmark::State& state) {
  auto grid = quoteGrid(0);
  const auto texts = screenTexts(*grid);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kScreenWidth * kScale),
                                                        static_cast<int>(kScreenHeight * kScale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kScale, kScale);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // One description per font of the screen, made before the runs.
  std::vector<PangoFontDescription*> fonts;
  for (const auto& op : texts) {
    PangoFontDescription* desc = pango_font_description_from_string(op.style.font.familyList().c_str());
    pango_font_description_set_absolute_size(desc, op.style.font.pointSize() * PANGO_SCALE);
    fonts.push_back(desc);
  }
  for (auto _ : state) {
    for (size_t k = 0; k < texts.size(); ++k) {
      const auto& op = texts[k];
      pango_layout_set_font_description(layout, fonts[k]);
      pango_layout_set_text(layout, op.text.c_str(), static_cast<int>(op.text.size()));
      pango_layout_set_width(layout, -1);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
      int w = 0;
      int h = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      double x = op.rect.minX();
      if (w > op.rect.width()) {
        pango_layout_set_width(layout, static_cast<int>(op.rect.width() * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      } else if (op.style.alignment == platform::TextAlignment::Center) {
        x += (op.rect.width() - w) / 2;
      } else if (op.style.alignment == platform::TextAlignment::Right) {
        x += op.rect.width() - w;
      }
      const platform::Color& c = op.style.color;
      cairo_set_source_rgba(cr, c.redComponent(), c.greenComponent(), c.blueComponent(), c.alpha());
      cairo_move_to(cr, x, op.rect.minY());
      pango_cairo_show_layout(cr, layout);
    }
    cairo_surface_flush(surface);
  }
  for (PangoFontDescription* desc : fonts) pango_font_description_free(desc);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_SameTextsWithPangoDirectly)->Unit(benchmark::kMicrosecond);

// The same texts drawn one by one through the screen layer's Cairo context, as the panes
// draw them: what the context's own text drawing adds to Pango's.
void BM_SameTextsThroughTheContext(benchmark::State& state) {
  auto grid = quoteGrid(0);
  const auto texts = screenTexts(*grid);
  platform::CairoContext context({kScreenWidth, kScreenHeight}, kScale);
  for (auto _ : state) {
    for (const auto& op : texts) context.drawText(op.text, op.rect, op.style);
  }
  state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_SameTextsThroughTheContext)->Unit(benchmark::kMicrosecond);

void BM_SetWindowOfRows(benchmark::State& state) {
  auto grid = quoteGrid(0);
  const auto titles = quoteTitles();
  const auto a = quoteRows(grid->rowCount());
  const auto b = quoteRows(grid->rowCount());
  bool flip = false;
  for (auto _ : state) {
    grid->CreatePageData(flip ? a : b, titles, 0);
    grid->layoutIfNeeded();
    flip = !flip;
  }
  state.counters["rows"] = static_cast<double>(grid->rowCount());
}
BENCHMARK(BM_SetWindowOfRows)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep(benchmark::State& state) {
  auto grid = quoteGrid(state.range(0));
  platform::CairoContext context({kScreenWidth, kScreenHeight}, kScale);
  auto center = grid->centerview();
  const double step = grid->nDefaultCellHeight();
  const double end = center->contentSize().height - center->frame().height();
  platform::drawViewTree(*grid, context);
  double y = 0;
  for (auto _ : state) {
    y = y + step > end ? 0 : y + step;
    center->setContentOffset({0, y});
    platform::drawViewTree(*grid, context);
  }
  state.counters["rows"] = static_cast<double>(grid->rowCount());
}
BENCHMARK(BM_ScrollStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
