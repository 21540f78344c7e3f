#include "platform/ui/CairoContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "platform/core/FileUtil.h"
#include "platform/ui/CairoSupport.h"
#include "platform/ui/PangoText.h"
#include "platform/ui/PictureContext.h"

namespace platform {

namespace {

// What every context draws text with, made with the first text and kept: a context of its
// own would cost each bitmap a font setup, and the texts laid out for one picture are
// mostly those of the next. Touched under the text lock only.
struct TextKit {
  PangoContext* context = pangotext::newContext();
  // For the texts not kept: set afresh for each.
  PangoLayout* scratch = pango_layout_new(context);
  pangotext::FontDescriptions fonts;
  pangotext::LayoutCache layouts{CairoContext::kKeptTextLayouts};
  // What the Pango context was last brought up to date with: the turn and scale of the
  // drawing (not where it goes) and the kind of surface.
  struct Space {
    double xx, yx, xy, yy;
    int surfaceType;
    bool operator==(const Space&) const = default;
  };
  std::optional<Space> space;
};

TextKit& textKit() {
  // Lives as long as the process: contexts may draw from static destructors.
  static TextKit* const kit = new TextKit;
  return *kit;
}

// A rectangle of user space in device pixels, when the drawing is neither turned nor
// skewed (then it stays an upright rectangle there).
std::optional<CairoContext::DeviceBox> deviceBox(const Rect& r, const cairo_matrix_t& m) {
  if (m.xy != 0 || m.yx != 0) return std::nullopt;
  CairoContext::DeviceBox b{m.xx * r.minX() + m.x0, m.yy * r.minY() + m.y0, m.xx * r.maxX() + m.x0,
                            m.yy * r.maxY() + m.y0};
  if (b.x0 > b.x1) std::swap(b.x0, b.x1);
  if (b.y0 > b.y1) std::swap(b.y0, b.y1);
  if (!std::isfinite(b.x0) || !std::isfinite(b.x1) || !std::isfinite(b.y0) || !std::isfinite(b.y1))
    return std::nullopt;
  return b;
}

// Whether all that is drawn inside `ink` lies in pixels a clip to `clip` leaves whole: the
// clip multiplies them by one and changes nothing. `margin` pixels around the ink take in
// what the drawing may add beyond it.
bool insideWholePixels(const CairoContext::DeviceBox& ink, const CairoContext::DeviceBox& clip, double margin) {
  return std::floor(ink.x0 - margin) >= std::ceil(clip.x0) && std::ceil(ink.x1 + margin) <= std::floor(clip.x1) &&
         std::floor(ink.y0 - margin) >= std::ceil(clip.y0) && std::ceil(ink.y1 + margin) <= std::floor(clip.y1);
}

// A pixel of margin takes in the edges anti-aliasing and placing may add to a drawing.
constexpr double kDrawingMargin = 1;
// Glyphs leave ink only inside their outlines, and each is laid with its origin on a whole
// device pixel: its pixels lie within half a pixel of its ink, give or take the rounding
// of the extents (a 64th of a pixel, the font's own unit).
constexpr double kGlyphMargin = 0.5 + 1.0 / 64;

// Whether `outer` holds `inner` by more than Cairo's finest step (1/256 of a pixel), so
// that a clip to both is the clip to `inner` alone.
bool holds(const CairoContext::DeviceBox& outer, const CairoContext::DeviceBox& inner) {
  constexpr double kStep = 1.0 / 256;
  return outer.x0 + kStep <= inner.x0 && outer.y0 + kStep <= inner.y0 && outer.x1 - kStep >= inner.x1 &&
         outer.y1 - kStep >= inner.y1;
}

AffineTransform transformOf(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// Pango sets each run's font inside a saved state of its own, which Cairo forgets at once,
// so that the next text looks the font up again: set on the drawing's own state (and
// looked up there once), the font of a screen's texts stays found from one to the next.
void keepFontOfFirstRun(cairo_t* cr, PangoLayout* layout) {
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  if (!line || !line->runs) return;
  const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
  if (!run || !run->item || !run->item->analysis.font || !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) return;
  cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
  if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return;
  cairo_set_scaled_font(cr, font);
  cairo_get_scaled_font(cr);
}

// Cairo's unit of device space on a path: 1/256 of a pixel.
constexpr double kFixedOne = 256;

// The edges of an upright rectangle as Cairo's path of it puts them, in units of 1/256 of
// a device pixel (whole numbers): the corner brought into device space and rounded, each
// side added as a rounded distance. Nothing for a turned drawing or one far off.
struct FixedEdges {
  double x0, y0, x1, y1;
};
std::optional<FixedEdges> fixedEdgesOf(const Rect& rect, const AffineTransform& t) {
  if (t.b != 0 || t.c != 0) return std::nullopt;
  const Rect r = rect.standardized();
  const auto fixed = [](double v) { return std::nearbyint(v * kFixedOne); };
  FixedEdges e{fixed(t.a * r.minX() + t.tx), fixed(t.d * r.minY() + t.ty), 0, 0};
  e.x1 = e.x0 + fixed(t.a * r.width());
  e.y1 = e.y0 + fixed(t.d * r.height());
  if (e.x0 > e.x1) std::swap(e.x0, e.x1);
  if (e.y0 > e.y1) std::swap(e.y0, e.y1);
  // Cairo's coordinates hold 24 bits of whole pixels.
  constexpr double kReach = kFixedOne * (1 << 22);
  for (const double v : {e.x0, e.y0, e.x1, e.y1})
    if (!(std::abs(v) < kReach)) return std::nullopt;
  return e;
}

}  // namespace

CairoContext::CairoContext(Size size, double scale) : size_(size), scale_(scale > 0 ? scale : 1) {
  const double w = std::ceil(size.width * scale_);
  const double h = std::ceil(size.height * scale_);
  valid_ = w >= 1 && h >= 1 && w * h <= static_cast<double>(Image::kMaxPixels);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, valid_ ? static_cast<int>(w) : 1,
                                        valid_ ? static_cast<int>(h) : 1);
  cr_ = cairo_create(surface_);
  valid_ = valid_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  cairo_scale(cr_, scale_, scale_);
}

CairoContext::~CairoContext() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

template <typename Fn>
void CairoContext::withAlpha(Fn draw, bool settlesClip) {
  if (!valid_ || alpha_ <= 0) return;
  // A group takes its size from the clip, and is laid on the picture through it.
  if (!settlesClip || alpha_ < 1) applyWaitingClip();
  if (alpha_ >= 1) {
    draw();
    return;
  }
  cairo_push_group(cr_);
  // The group starts empty: the blend belongs to painting the group onto the picture.
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  draw();
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, alpha_);
}

// Cairo's own state is saved only once something changes it (a move, a blend, a clip
// handed over): a view that only draws leaves it as it found it, and a saved state costs
// about what drawing a short text does. The source and line width are not kept this way;
// every drawing sets its own.
void CairoContext::save() { saved_.push_back({alpha_, waitingClip_, false, std::nullopt}); }

void CairoContext::holdState() {
  if (saved_.empty() || saved_.back().inCairo) return;
  cairo_save(cr_);
  saved_.back().inCairo = true;
}

void CairoContext::restore() {
  if (saved_.empty()) return;
  // Undoes a waiting clip applied since the save too.
  if (saved_.back().inCairo) cairo_restore(cr_);
  if (const auto& m = saved_.back().matrix) {
    cairo_matrix_t then;
    cairo_matrix_init(&then, m->a, m->b, m->c, m->d, m->tx, m->ty);
    cairo_set_matrix(cr_, &then);
  }
  alpha_ = saved_.back().alpha;
  waitingClip_ = saved_.back().waitingClip;
  saved_.pop_back();
}

void CairoContext::applyWaitingClip() {
  if (!waitingClip_) return;
  holdState();
  // In the user space it was asked in: the same path, the same clip.
  cairo_matrix_t now;
  cairo_get_matrix(cr_, &now);
  const AffineTransform& t = waitingClip_->matrix;
  cairo_matrix_t then;
  cairo_matrix_init(&then, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_set_matrix(cr_, &then);
  pathRect(waitingClip_->rect, 0);
  cairo_clip(cr_);
  cairo_set_matrix(cr_, &now);
  waitingClip_.reset();
}

bool CairoContext::clipLeavesWhole(const Rect& rect, double margin) const {
  if (!waitingClip_) return true;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  const auto box = deviceBox(rect, m);
  return box && cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER && insideWholePixels(*box, waitingClip_->box, margin);
}

// A move alone is undone by setting the matrix of the save back, exactly and for less than
// saving Cairo's state: each view of a tree moves to its frame.
void CairoContext::translate(double dx, double dy) {
  if (!saved_.empty() && !saved_.back().inCairo && !saved_.back().matrix) {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    saved_.back().matrix = transformOf(m);
  }
  cairo_translate(cr_, dx, dy);
}

void CairoContext::concat(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  // A matrix that cannot be inverted would put the context into an error state for good.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  holdState();
  cairo_transform(cr_, &m);
}

void CairoContext::setAlpha(double alpha) { alpha_ = alpha; }

// Kept in Cairo's own state, so save and restore bracket it.
void CairoContext::setBlendMode(BlendMode mode) {
  holdState();
  cairo_set_operator(cr_, mode == BlendMode::HardLight ? CAIRO_OPERATOR_HARD_LIGHT : CAIRO_OPERATOR_OVER);
}

void CairoContext::pathRect(const Rect& rect, double cornerRadius) {
  const Rect r = rect.standardized();
  cairo_new_path(cr_);
  const double radius = std::min({cornerRadius, r.width() / 2, r.height() / 2});
  if (radius <= 0) {
    cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
    return;
  }
  constexpr double pi = std::numbers::pi;
  cairo_arc(cr_, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
  cairo_arc(cr_, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
  cairo_arc(cr_, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
  cairo_arc(cr_, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr_);
}

// An upright rectangle is not handed to Cairo at once but waits for the first drawing it
// would change: most views clip to their bounds and draw well inside them (a label of a
// grid), or draw nothing, and a clip costs about what drawing a short text does.
void CairoContext::clip(const Rect& rect, double cornerRadius) {
  if (!rect.isNull() && cornerRadius <= 0) {
    const Rect r = rect.standardized();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (const auto box = deviceBox(r, m)) {
      if (waitingClip_) {
        // The same rectangle again (a view clipping to its bounds twice), or one holding the
        // waiting one, narrows nothing.
        if ((waitingClip_->rect == r && waitingClip_->matrix == transformOf(m)) || holds(*box, waitingClip_->box)) return;
        if (!holds(waitingClip_->box, *box)) {
          // Two upright rectangles that cross (a label reaching past its pane): Cairo
          // clips to the overlap of their edges as its paths put them, so that overlap
          // waits instead, in device space.
          const auto a = fixedEdgesOf(waitingClip_->rect, waitingClip_->matrix);
          const auto b = fixedEdgesOf(r, transformOf(m));
          if (a && b) {
            const FixedEdges both{std::max(a->x0, b->x0), std::max(a->y0, b->y0), std::min(a->x1, b->x1),
                                  std::min(a->y1, b->y1)};
            if (both.x0 < both.x1 && both.y0 < both.y1) {
              const Rect overlap(both.x0 / kFixedOne, both.y0 / kFixedOne, (both.x1 - both.x0) / kFixedOne,
                                 (both.y1 - both.y0) / kFixedOne);
              waitingClip_ = WaitingClip{overlap, AffineTransform::identity(),
                                         DeviceBox{overlap.minX(), overlap.minY(), overlap.maxX(), overlap.maxY()}};
              return;
            }
          }
          applyWaitingClip();
        }
      }
      waitingClip_ = WaitingClip{r, transformOf(m), *box};
      return;
    }
  }
  applyWaitingClip();
  holdState();
  if (rect.isNull()) {
    waitingClip_.reset();
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_clip(cr_);  // an empty path: nothing is drawn any more
    return;
  }
  pathRect(rect, cornerRadius);
  cairo_clip(cr_);
}

void CairoContext::fillRect(const Rect& rect, const Color& color, double cornerRadius) {
  if (rect.isEmpty()) return;
  // A clear colour laid over what is there leaves it as it is; views with a clear
  // background (every label of a grid) would pay a fill each for nothing.
  if (!color.isPattern() && color.alpha() <= 0 && cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER) return;
  if (cornerRadius <= 0 && setOpaqueRects(std::span<const Rect>(&rect, 1), color)) return;
  withAlpha(
      [&] {
        if (!clipLeavesWhole(rect, kDrawingMargin)) applyWaitingClip();
        pathRect(rect, cornerRadius);
        cairosupport::setSource(cr_, color);
        cairo_fill(cr_);
      },
      true);
}

void CairoContext::fillRects(std::span<const Rect> rects, const Color& color) {
  // Pixels that two rectangles share would be blended twice one by one, once in one go.
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  std::vector<DeviceBox> boxes;
  boxes.reserve(rects.size());
  bool apart = rects.size() > 1;
  for (size_t i = 0; apart && i < rects.size(); ++i) {
    if (rects[i].isEmpty()) continue;
    const auto box = deviceBox(rects[i].standardized(), m);
    apart = box.has_value();
    if (!apart) break;
    const DeviceBox whole{std::floor(box->x0), std::floor(box->y0), std::ceil(box->x1), std::ceil(box->y1)};
    for (const DeviceBox& other : boxes)
      apart = apart && (whole.x1 <= other.x0 || other.x1 <= whole.x0 || whole.y1 <= other.y0 || other.y1 <= whole.y0);
    boxes.push_back(whole);
  }
  if (!apart) {
    Context::fillRects(rects, color);
    return;
  }
  if (boxes.empty() || (!color.isPattern() && color.alpha() <= 0 && cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER))
    return;
  fillDisjointRects(rects, color);
}

void CairoContext::fillDisjointRects(std::span<const Rect> rects, const Color& color) {
  if (setOpaqueRects(rects, color)) return;
  withAlpha([&] {
    cairo_new_path(cr_);
    for (const Rect& rect : rects) {
      if (rect.isEmpty()) continue;
      const Rect r = rect.standardized();
      cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
    }
    cairosupport::setSource(cr_, color);
    cairo_fill(cr_);
  });
}

void CairoContext::fillAndEdgeRects(std::span<const Rect> rects, std::span<const Color> colors, double lineWidth) {
  // Opaque rows stacked one on the next: each row's edge is covered by the row after it, so
  // what shows of a row runs from half a line above its top to half a line above the next
  // row (the last to half a line below its bottom). Those pieces do not overlap, and each
  // colour is filled in one go instead of a fill and a stroke per row.
  bool rows = rects.size() == colors.size() && lineWidth > 0;
  for (size_t i = 0; rows && i < rects.size(); ++i) {
    const Rect r = rects[i].standardized();
    rows = colors[i].alpha() >= 1 && !colors[i].isPattern() && r.minX() == rects[0].standardized().minX() &&
           r.width() == rects[0].standardized().width() && (i == 0 || r.minY() == rects[i - 1].standardized().maxY());
  }
  // Only where every edge falls on a device pixel: elsewhere the anti-aliased edges of a
  // fill and a stroke blend otherwise than those of one fill.
  const auto onPixel = [this](double x, double y) {
    cairo_user_to_device(cr_, &x, &y);
    return std::abs(x - std::round(x)) < 1e-6 && std::abs(y - std::round(y)) < 1e-6;
  };
  const double half = lineWidth / 2;
  bool stacked = rows;
  std::vector<std::pair<Color, std::vector<Rect>>> byColour;
  for (size_t i = 0; stacked && i < rects.size(); ++i) {
    const Rect r = rects[i].standardized();
    const double bottom = r.maxY() + (i + 1 == rects.size() ? half : -half);
    const Rect piece(r.minX() - half, r.minY() - half, r.width() + lineWidth, bottom - (r.minY() - half));
    stacked = onPixel(piece.minX(), piece.minY()) && onPixel(piece.maxX(), piece.maxY()) &&
              onPixel(r.minX() + half, r.minY() + half) && onPixel(r.maxX() - half, r.maxY() - half);
    auto it = std::find_if(byColour.begin(), byColour.end(), [&](const auto& entry) { return entry.first == colors[i]; });
    if (it == byColour.end()) it = byColour.insert(byColour.end(), {colors[i], {}});
    it->second.push_back(piece);
  }
  if (!stacked) {
    if (rows && fillAndEdgeRowsFromSample(rects, colors, lineWidth)) return;
    Context::fillAndEdgeRects(rects, colors, lineWidth);
    return;
  }
  for (const auto& [colour, pieces] : byColour) fillDisjointRects(pieces, colour);
}

void CairoContext::strokeRect(const Rect& rect, const Color& color, double lineWidth, double cornerRadius) {
  if (rect.isNull() || lineWidth <= 0) return;
  withAlpha([&] {
    pathRect(rect, cornerRadius);
    cairosupport::setSource(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_stroke(cr_);
  });
}

void CairoContext::drawLine(Point from, Point to, const Color& color, double lineWidth) {
  if (lineWidth <= 0) return;
  withAlpha([&] {
    cairo_new_path(cr_);
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    cairosupport::setSource(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_stroke(cr_);
  });
}

// A box blur in outline steps: the shape is laid down once per step, each grown or
// shrunk a little more, at an equal share of the colour, so coverage falls off evenly
// from the inner to the outer edge of the soft band.
void CairoContext::drawShadow(const Rect& rect, const Color& color, double blur, double cornerRadius) {
  if (rect.isEmpty()) return;
  blur = std::max(0.0, blur);
  withAlpha([&] {
    const Rect r = rect.standardized();
    const int steps = blur > 0 ? std::clamp(static_cast<int>(std::ceil(blur * 2 * scale_)), 2, 64) : 1;
    cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
    cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
    cairo_set_source_rgba(cr_, 0, 0, 0, 1.0 / steps);
    for (int i = 0; i < steps; ++i) {
      const double inset = steps == 1 ? 0 : -blur + 2 * blur * (i + 0.5) / steps;
      const Rect shape = r.insetBy(inset, inset);
      if (shape.width() <= 0 || shape.height() <= 0) continue;
      pathRect(shape, std::max(0.0, cornerRadius - inset));
      cairo_fill(cr_);
    }
    cairo_pattern_t* mask = cairo_pop_group(cr_);
    cairosupport::setSource(cr_, color);
    cairo_mask(cr_, mask);
    cairo_pattern_destroy(mask);
  });
}

void CairoContext::drawImage(const Image& image, const Rect& rect) {
  if (rect.isEmpty() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return;
  const Rect r = rect.standardized();
  withAlpha([&] {
    cairo_save(cr_);
    cairo_translate(cr_, r.minX(), r.minY());
    cairo_scale(cr_, r.width() / image.pixelWidth(), r.height() / image.pixelHeight());
    cairo_surface_t* surface = cairosupport::surfaceOver(image);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    // Edges keep the edge pixels instead of fading into the transparent outside.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, image.pixelWidth(), image.pixelHeight());
    cairo_fill(cr_);
    cairo_restore(cr_);  // drops the source, and with it the last use of the pixels
    cairo_surface_destroy(surface);
  });
}

void CairoContext::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
  showText(text, nullptr, rect, style);
}

void CairoContext::drawAttributedText(const AttributedString& text, const Rect& rect, const TextStyle& style) {
  showText(text.string(), &text, rect, style);
}

void CairoContext::showText(std::string_view text, const AttributedString* attributed, const Rect& rect,
                            const TextStyle& style) {
  if (text.empty() || rect.isEmpty()) return;
  const Rect r = rect.standardized();
  withAlpha(
      [&] {
    auto guard = pangotext::lock();
    TextKit& kit = textKit();
    PangoContext* context = kit.context;
    // Pango takes every update as a change and lays every layout out again, kept ones
    // too; only the turn and scale of the drawing (with the fonts' options, which follow
    // the kind of surface) change how a text is laid out, not where it goes.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    const TextKit::Space space{m.xx, m.yx, m.xy, m.yy,
                               static_cast<int>(cairo_surface_get_type(cairo_get_target(cr_)))};
    if (!kit.space || !(*kit.space == space)) {
      pango_cairo_update_context(cr_, context);
      pangotext::applyFontOptions(context);
      kit.space = space;
    }
    PangoLayout* layout = kit.scratch;
    double w = -1;
    const pangotext::LayoutCache::Laid* kept =
        attributed ? nullptr : kit.layouts.layoutFor(context, text, style, r.width(), r.height(), kit.fonts);
    if (kept) {
      layout = kept->layout;
      w = kept->width;
    } else {
      pangotext::configure(layout, text, style, r.width(), r.height(), true, kit.fonts);
      if (attributed) pangotext::applyAttributes(layout, *attributed);
    }
    double x = r.minX();
    if (pango_layout_get_width(layout) < 0) {
      // Unwrapped text is placed by the alignment here; Pango aligns only within a width.
      if (!kept) w = pangotext::logicalSize(layout).width;
      if (style.alignment == TextAlignment::Center) x += (r.width() - w) / 2;
      if (style.alignment == TextAlignment::Right) x += r.width() - w;
    }
    // The first line draws whole even where the rectangle is lower than it, as the
    // platform's text drawing does: a rectangle sized by the point size of the font would
    // otherwise cut off the lower part of every glyph.
    double firstLine = 0;
    if (kept) {
      firstLine = kept->firstLineHeight;
    } else if (PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0)) {
      PangoRectangle logical{};
      pango_layout_line_get_extents(first, nullptr, &logical);
      firstLine = static_cast<double>(logical.height) / PANGO_SCALE;
    }
    const Rect box(r.minX(), r.minY(), r.width(), std::max(r.height(), firstLine));
    // Most texts of a screen (every value of a quote grid) fit their box with room to
    // spare: then the clip would change no pixel, and a clip with its saved state costs
    // about as much as drawing a kept text.
    // A pattern colour is set inside the saved state: its pixels are let go at the restore.
    const Rect ink = kept ? kept->ink.offsetBy(x, r.minY()) : Rect();
    const auto inkBox = deviceBox(ink, m);
    const auto boxBox = deviceBox(box, m);
    const bool fits = kept && !style.color.isPattern() && inkBox && boxBox &&
                      cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER &&
                      (ink.isEmpty() || insideWholePixels(*inkBox, *boxBox, kGlyphMargin));
    if (!fits || !(ink.isEmpty() || clipLeavesWhole(ink, kGlyphMargin))) applyWaitingClip();
    if (fits) {
      keepFontOfFirstRun(cr_, layout);
      cairosupport::setSource(cr_, style.color);
      cairo_move_to(cr_, x, r.minY());
      pango_cairo_show_layout(cr_, layout);
      cairo_new_path(cr_);
      return;
    }
    cairo_save(cr_);
    cairo_rectangle(cr_, box.minX(), box.minY(), box.width(), box.height());
    cairo_clip(cr_);
    cairosupport::setSource(cr_, style.color);
    cairo_move_to(cr_, x, r.minY());
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
      },
      true);
}

void CairoContext::buildPath(const Path& path) {
  cairo_new_path(cr_);
  for (const Path::Element& e : path.elements()) {
    switch (e.kind) {
      case Path::ElementKind::MoveTo: cairo_move_to(cr_, e.point.x, e.point.y); break;
      case Path::ElementKind::LineTo: cairo_line_to(cr_, e.point.x, e.point.y); break;
      case Path::ElementKind::Arc: {
        // Cairo winds a backward arc forward by whole turns; the path's own sweep is the rule.
        const double sweep = e.sweep();
        if (e.radius <= 0) {
          cairo_line_to(cr_, e.point.x, e.point.y);
        } else if (sweep >= 0) {
          cairo_arc(cr_, e.point.x, e.point.y, e.radius, e.startAngle, e.startAngle + sweep);
        } else {
          cairo_arc_negative(cr_, e.point.x, e.point.y, e.radius, e.startAngle, e.startAngle + sweep);
        }
        break;
      }
      case Path::ElementKind::Close: cairo_close_path(cr_); break;
    }
  }
}

void CairoContext::fillPath(const Path& path, const Color& color, FillRule rule) {
  if (path.isEmpty() || !path.isFinite()) return;
  withAlpha([&] {
    cairo_save(cr_);
    buildPath(path);
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairosupport::setSource(cr_, color);
    cairo_fill(cr_);
    cairo_restore(cr_);
  });
}

void CairoContext::strokePath(const Path& path, const Color& color, const StrokeStyle& style) {
  if (path.isEmpty() || !path.isFinite() || !(style.lineWidth > 0) || !std::isfinite(style.lineWidth)) return;
  withAlpha([&] {
    cairo_save(cr_);
    buildPath(path);
    cairosupport::setSource(cr_, color);
    cairo_set_line_width(cr_, style.lineWidth);
    cairo_set_line_join(cr_, style.join == LineJoin::Bevel   ? CAIRO_LINE_JOIN_BEVEL
                             : style.join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                             : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr_, style.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : style.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
    const std::vector<double> dash = style.effectiveDash();
    if (!dash.empty())
      cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()),
                     std::isfinite(style.dashPhase) ? style.dashPhase : 0);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  });
}

size_t CairoContext::keptTextLayouts() {
  auto guard = pangotext::lock();
  return textKit().layouts.size();
}

void CairoContext::forgetTextLayouts() {
  auto guard = pangotext::lock();
  textKit().layouts.clear();
}

double CairoContext::pixelsPerPoint() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
}

// At the scale drawn at now (a transform that scales counts), so a picture laid where it was
// made maps a pixel of it to a pixel of the bitmap.
std::unique_ptr<Context> CairoContext::makePicture(Size size) const {
  auto picture = std::make_unique<CairoContext>(size, pixelsPerPoint());
  if (!picture->isValid()) return nullptr;
  return picture;
}

bool CairoContext::laysPicture(const Context& picture) const {
  const auto* bitmap = dynamic_cast<const CairoContext*>(&picture);
  if (bitmap == nullptr) return dynamic_cast<const PictureContext*>(&picture) != nullptr;
  // A picture of another scale would be laid blurred or too coarse.
  return std::abs(bitmap->scale_ - pixelsPerPoint()) <= 1e-9 * bitmap->scale_;
}

bool CairoContext::drawPicture(const Context& picture, Point origin) {
  const auto* bitmap = dynamic_cast<const CairoContext*>(&picture);
  if (bitmap == nullptr) return Context::drawPicture(picture, origin);
  if (!laysPicture(picture)) return false;
  if (const auto image = bitmap->image()) drawImage(*image, Rect(origin, bitmap->size_));
  return true;
}

std::shared_ptr<Image> CairoContext::image() const {
  if (!valid_) return nullptr;
  cairo_surface_flush(surface_);
  return cairosupport::imageFromSurface(surface_, scale_);
}

Data CairoContext::pngData() const {
  if (!valid_) return {};
  cairo_surface_flush(surface_);
  return cairosupport::pngFromSurface(surface_);
}

bool CairoContext::writePNG(const std::string& path) const {
  const Data png = pngData();
  return !png.empty() && FileUtil::writeAtomically(path, std::span<const uint8_t>(png.data(), png.size()));
}

}  // namespace platform
