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

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"
#include "platform/core/Text.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "bench/qmxPairedFigures.h"

namespace {

using qmxbench::median;
using qmxbench::microseconds;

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

// Gives every value of every row (not the name and code) a new text for the frame: values
// like today's prices in length; none repeats within a hundred frames.
void changeEveryValue(QMXGridDataRows& rows, int64_t frame) {
  for (size_t i = 0; i < rows.size(); ++i) {
    auto& row = *rows[i];
    for (size_t col = 1; col + 1 < row.size(); ++col) {
      const int64_t v = (frame * 997 + static_cast<int64_t>(i * 8 + col)) % 100000;
      row[col]->setText(platform::format("%d.%02d", {v / 100, v % 100}));
    }
  }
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
    changeEveryValue(*rows, ++frame);
    state.ResumeTiming();
    platform::drawViewTree(*grid, context);
  }
  state.counters["texts"] = static_cast<double>(screenTexts(*grid).size());
}
BENCHMARK(BM_QuoteGridScreenEveryValueChanged)->Unit(benchmark::kMicrosecond);

// The least any drawing of the grid's screen can cost, drawn with Pango and Cairo
// straight into a surface of the same size: the very texts the screen shows, at the same
// places, in the same fonts and colours, from layouts made once before the runs (as the
// context keeps its laid-out texts), and the fills that screen needs, each part of it
// filled once: the title band, one band per row in its colour, one line per row edge.
// A text too wide for its rectangle is cut with an ellipsis, as the grid cuts it. As on the
// grid's screen, a text whose glyphs lie wholly outside what its pane shows is not drawn,
// and a pane's clip is set once, when the first of its texts reaches past it, and holds
// for the rest of the pane's texts.
class PlainScreen {
 public:
  explicit PlainScreen(QMXUIReportGridView& grid)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kScreenWidth * kScale),
                                            static_cast<int>(kScreenHeight * kScale))),
        cr_(cairo_create(surface_)) {
    cairo_scale(cr_, kScale, kScale);
    // The font options the screen layer draws with: metrics not hinted, glyphs at the
    // font's own advances.
    pango_ = pango_cairo_create_context(cr_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pango_, FALSE);

    const double top = grid.nTopViewHeight();
    const double h = grid.nDefaultCellHeight();
    fills_.push_back({platform::Rect(0, 0, kScreenWidth, top), qmxThemeHQTitleBackColor()});
    for (int64_t i = 0; top + i * h < kScreenHeight; ++i) {
      const platform::Rect band(0, top + i * h, kScreenWidth, h);
      fills_.push_back({band, i % 2 == 0 ? qmxThemeHQReportCellColor() : qmxThemeHQReportCellColorEx()});
      fills_.push_back({platform::Rect(0, band.minY() - 1, kScreenWidth, 0.5), qmxThemeHQGridColor()});
    }
    setTexts(screenTexts(grid));
  }
  ~PlainScreen() {
    for (Text& t : texts_) g_object_unref(t.layout);
    for (PangoFontDescription* desc : fonts_) pango_font_description_free(desc);
    g_object_unref(pango_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  PlainScreen(const PlainScreen&) = delete;
  PlainScreen& operator=(const PlainScreen&) = delete;

  // The texts of the next frame: a text that differs from the one at its place before is
  // laid out again when the frame is drawn, the others are drawn as they were laid out.
  void setTexts(std::vector<platform::RecordingContext::Operation> ops) {
    while (texts_.size() < ops.size()) texts_.push_back({pango_layout_new(pango_), {}, 0, false, {}});
    texts_.resize(ops.size());
    for (size_t k = 0; k < ops.size(); ++k) {
      Text& t = texts_[k];
      t.stale = t.stale || k >= next_.size() || ops[k].text != t.text || ops[k].rect != next_[k].rect ||
                !(ops[k].style.font == next_[k].style.font);
    }
    next_ = std::move(ops);
    if (!laidOnce_) {
      for (size_t k = 0; k < next_.size(); ++k) layOut(k);
      laidOnce_ = true;
    }
  }

  void draw() {
    for (const Fill& f : fills_) {
      cairo_rectangle(cr_, f.rect.minX(), f.rect.minY(), f.rect.width(), f.rect.height());
      const platform::Color& c = f.color;
      cairo_set_source_rgba(cr_, c.redComponent(), c.greenComponent(), c.blueComponent(), c.alpha());
      cairo_fill(cr_);
    }
    const platform::Rect screen(0, 0, kScreenWidth, kScreenHeight);
    const platform::Rect* pane = nullptr;  // the clip of the pane whose texts are drawn
    bool clipped = false;                  // that clip is set
    skipped_ = 0;
    clips_ = 0;
    for (size_t k = 0; k < next_.size(); ++k) {
      if (texts_[k].stale) layOut(k);
      const platform::Rect& clip = next_[k].clip;
      if (!pane || clip != *pane) {
        if (clipped) cairo_restore(cr_);
        clipped = false;
        pane = &clip;
      }
      const platform::Rect ink = texts_[k].ink.offsetBy(texts_[k].x, next_[k].rect.minY());
      if (!(clip.isNull() ? screen : clip.intersection(screen)).intersects(ink)) {
        ++skipped_;
        continue;
      }
      if (!clipped && !clip.isNull() && !clip.contains(ink)) {
        cairo_save(cr_);
        cairo_rectangle(cr_, clip.minX(), clip.minY(), clip.width(), clip.height());
        cairo_clip(cr_);
        clipped = true;
        ++clips_;
      }
      const platform::Color& c = next_[k].style.color;
      cairo_set_source_rgba(cr_, c.redComponent(), c.greenComponent(), c.blueComponent(), c.alpha());
      cairo_move_to(cr_, texts_[k].x, next_[k].rect.minY());
      pango_cairo_show_layout(cr_, texts_[k].layout);
    }
    if (clipped) cairo_restore(cr_);
  }

  size_t fills() const { return fills_.size(); }
  size_t texts() const { return next_.size(); }
  // Of the last frame: the texts left out as wholly outside their pane, and the clips set.
  size_t skipped() const { return skipped_; }
  size_t clips() const { return clips_; }

 private:
  struct Fill {
    platform::Rect rect;
    platform::Color color;
  };
  struct Text {
    PangoLayout* layout;
    std::string text;
    double x;
    bool stale;
    platform::Rect ink;  // what the glyphs cover, from where the text is drawn
  };

  const PangoFontDescription* font(const platform::Font& f) {
    for (size_t i = 0; i < fontKeys_.size(); ++i)
      if (fontKeys_[i] == f) return fonts_[i];
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, f.familyList().c_str());
    pango_font_description_set_weight(desc, f.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc, f.pointSize() * PANGO_SCALE);
    fontKeys_.push_back(f);
    fonts_.push_back(desc);
    return desc;
  }

  void layOut(size_t k) {
    const auto& op = next_[k];
    Text& t = texts_[k];
    PangoLayout* layout = t.layout;
    pango_layout_set_font_description(layout, font(op.style.font));
    pango_layout_set_text(layout, op.text.c_str(), static_cast<int>(op.text.size()));
    pango_layout_set_width(layout, -1);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    t.x = op.rect.minX();
    if (w > op.rect.width()) {
      pango_layout_set_width(layout, static_cast<int>(op.rect.width() * PANGO_SCALE));
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else if (op.style.alignment == platform::TextAlignment::Center) {
      t.x += (op.rect.width() - w) / 2;
    } else if (op.style.alignment == platform::TextAlignment::Right) {
      t.x += op.rect.width() - w;
    }
    PangoRectangle inkBox;
    pango_layout_get_extents(layout, &inkBox, nullptr);
    t.ink = platform::Rect(inkBox.x / double(PANGO_SCALE), inkBox.y / double(PANGO_SCALE),
                           inkBox.width / double(PANGO_SCALE), inkBox.height / double(PANGO_SCALE));
    t.text = op.text;
    t.stale = false;
  }

  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoContext* pango_ = nullptr;
  std::vector<Fill> fills_;
  std::vector<Text> texts_;
  std::vector<platform::RecordingContext::Operation> next_;
  std::vector<platform::Font> fontKeys_;
  std::vector<PangoFontDescription*> fonts_;
  bool laidOnce_ = false;
  size_t skipped_ = 0;
  size_t clips_ = 0;
};


// Grid and plain screen drawn in pairs, in turns, after `prepare` (untimed) each round: the
// minimum and median of each side over the same run are the figures, and their ratios. The
// time reported is the grid's.
template <typename Grid, typename Plain, typename Prepare>
void timePairs(benchmark::State& state, Grid drawGrid, Plain drawPlain, Prepare prepare) {
  qmxbench::pairsInTurns(
      state, "grid", [&] { return qmxbench::timed(drawGrid); }, "plain", [&] { return qmxbench::timed(drawPlain); },
      prepare);
}

void BM_GridAgainstPlainScreen(benchmark::State& state) {
  auto grid = quoteGrid(0);
  PlainScreen plain(*grid);
  platform::CairoContext context({kScreenWidth, kScreenHeight}, kScale);
  platform::drawViewTree(*grid, context);
  timePairs(state, [&] { platform::drawViewTree(*grid, context); }, [&] { plain.draw(); }, [] {});
  state.counters["texts"] = static_cast<double>(plain.texts());
  state.counters["plain_fills"] = static_cast<double>(plain.fills());
  state.counters["plain_skipped"] = static_cast<double>(plain.skipped());
  state.counters["plain_clips"] = static_cast<double>(plain.clips());
}
BENCHMARK(BM_GridAgainstPlainScreen)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same pairs when every value shown changes between two frames (names and codes
// stay): the grid lays out each value anew, and so does the plain screen.
void BM_GridAgainstPlainScreenEveryValueChanged(benchmark::State& state) {
  auto grid = quoteGrid(0);
  const auto rows = quoteRows(grid->rowCount());
  grid->CreatePageData(rows, quoteTitles(), 0);
  grid->layoutIfNeeded();
  PlainScreen plain(*grid);
  platform::CairoContext context({kScreenWidth, kScreenHeight}, kScale);
  platform::drawViewTree(*grid, context);
  int64_t frame = 0;
  timePairs(
      state, [&] { platform::drawViewTree(*grid, context); }, [&] { plain.draw(); },
      [&] {
        changeEveryValue(*rows, ++frame);
        plain.setTexts(screenTexts(*grid));
      });
  state.counters["texts"] = static_cast<double>(plain.texts());
}
BENCHMARK(BM_GridAgainstPlainScreenEveryValueChanged)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
