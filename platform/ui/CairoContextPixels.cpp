// Drawing that sets pixels straight into the bitmap: where an opaque colour covers whole
// device pixels, laying it over what is there gives the colour itself, so those pixels can
// simply take its value. That spares Cairo's path, clip and compositing set-up, which cost
// more than the few thousand pixels of a grid line or a row band.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/ui/CairoContext.h"
#include "platform/ui/CairoSupport.h"

namespace platform {

namespace {

// `v` when it lies on a whole device pixel (Cairo's own rounding aside).
bool wholePixel(double v, long& out) {
  const double r = std::round(v);
  if (!(std::abs(v - r) < 1e-6) || std::abs(r) > 1e7) return false;
  out = static_cast<long>(r);
  return true;
}

// An upright rectangle of user space in whole device pixels, when its edges lie on them.
std::optional<CairoContext::PixelBox> wholePixelBox(const Rect& rect, const cairo_matrix_t& m) {
  const Rect r = rect.standardized();
  CairoContext::PixelBox b{};
  if (!wholePixel(m.xx * r.minX() + m.x0, b.x0) || !wholePixel(m.xx * r.maxX() + m.x0, b.x1) ||
      !wholePixel(m.yy * r.minY() + m.y0, b.y0) || !wholePixel(m.yy * r.maxY() + m.y0, b.y1))
    return std::nullopt;
  if (b.x0 > b.x1) std::swap(b.x0, b.x1);
  if (b.y0 > b.y1) std::swap(b.y0, b.y1);
  return b;
}

// Empty (x0 >= x1 or y0 >= y1) where they do not overlap.
CairoContext::PixelBox overlap(const CairoContext::PixelBox& a, const CairoContext::PixelBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool isEmpty(const CairoContext::PixelBox& b) { return b.x0 >= b.x1 || b.y0 >= b.y1; }

}  // namespace

std::optional<std::vector<CairoContext::PixelBox>> CairoContext::writableClip(const cairo_matrix_t& m) {
  if (!valid_ || alpha_ < 1 || cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER) return std::nullopt;
  // Into the bitmap itself, not into a group on the way to it.
  if (cairo_get_group_target(cr_) != surface_ || cairo_image_surface_get_format(surface_) != CAIRO_FORMAT_ARGB32)
    return std::nullopt;
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return std::nullopt;
  // The waiting clip is taken in here instead of being handed to Cairo.
  std::optional<PixelBox> waiting;
  if (waitingClip_) {
    const DeviceBox& b = waitingClip_->box;
    PixelBox w{};
    if (!wholePixel(b.x0, w.x0) || !wholePixel(b.y0, w.y0) || !wholePixel(b.x1, w.x1) || !wholePixel(b.y1, w.y1))
      return std::nullopt;
    waiting = w;
  }
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr_);
  bool ok = clips->status == CAIRO_STATUS_SUCCESS;
  std::vector<PixelBox> boxes;
  const PixelBox bitmap{0, 0, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)};
  for (int i = 0; ok && i < clips->num_rectangles; ++i) {
    const cairo_rectangle_t& c = clips->rectangles[i];
    const auto clip = wholePixelBox(Rect(c.x, c.y, c.width, c.height), m);
    ok = clip.has_value();
    if (!ok) break;
    const PixelBox b = overlap(waiting ? overlap(*clip, *waiting) : *clip, bitmap);
    if (!isEmpty(b)) boxes.push_back(b);
  }
  cairo_rectangle_list_destroy(clips);
  if (!ok) return std::nullopt;
  return boxes;
}

uint32_t CairoContext::pixelOf(const Color& color) {
  for (const auto& [kept, pixel] : pixels_)
    if (kept == color) return pixel;
  // Drawn by Cairo, so the value is Cairo's to the last bit.
  cairo_surface_t* one = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(one);
  cairosupport::setSource(cr, color);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(one);
  uint32_t pixel = 0;
  if (const unsigned char* data = cairo_image_surface_get_data(one)) std::memcpy(&pixel, data, sizeof pixel);
  cairo_surface_destroy(one);
  constexpr size_t kKeptPixels = 16;
  if (pixels_.size() >= kKeptPixels) pixels_.erase(pixels_.begin());
  pixels_.emplace_back(color, pixel);
  return pixel;
}

void CairoContext::setPixels(const PixelBox& box, uint32_t value) {
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const long stride = cairo_image_surface_get_stride(surface_);
  static_assert(sizeof(wchar_t) == sizeof(uint32_t));
  for (long y = box.y0; y < box.y1; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(data + y * stride);
    // The C library's wide fill is the fastest store of one 32-bit value over a row; the
    // edges of a row, a pixel or two, cost less stored one by one than a call.
    if (box.x1 - box.x0 > 4) {
      std::wmemset(reinterpret_cast<wchar_t*>(line + box.x0), static_cast<wchar_t>(value),
                   static_cast<size_t>(box.x1 - box.x0));
    } else {
      for (long x = box.x0; x < box.x1; ++x) line[x] = value;
    }
  }
}

bool CairoContext::setOpaqueRects(std::span<const Rect> rects, const Color& color) {
  if (color.isPattern() || color.alpha() < 1) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  std::vector<PixelBox> boxes;
  boxes.reserve(rects.size());
  for (const Rect& rect : rects) {
    if (rect.isEmpty()) continue;
    const auto b = wholePixelBox(rect, m);
    if (!b) return false;
    boxes.push_back(*b);
  }
  const auto clip = writableClip(m);
  if (!clip) return false;
  const uint32_t value = pixelOf(color);
  cairo_surface_flush(surface_);
  if (!cairo_image_surface_get_data(surface_)) return false;
  for (const PixelBox& c : *clip) {
    PixelBox touched{c.x1, c.y1, c.x0, c.y0};
    for (const PixelBox& b : boxes) {
      const PixelBox in = overlap(b, c);
      if (isEmpty(in)) continue;
      setPixels(in, value);
      touched = {std::min(touched.x0, in.x0), std::min(touched.y0, in.y0), std::max(touched.x1, in.x1),
                 std::max(touched.y1, in.y1)};
    }
    if (touched.x0 < touched.x1)
      cairo_surface_mark_dirty_rectangle(surface_, static_cast<int>(touched.x0), static_cast<int>(touched.y0),
                                         static_cast<int>(touched.x1 - touched.x0),
                                         static_cast<int>(touched.y1 - touched.y0));
  }
  return true;
}

// A line narrower than whole pixels on each side of an edge lays partly covered pixels
// over the rows, and those pixels cost a slow blend each time. Inside the rows, a pixel
// depends only on its row's colour, the next row's colour and where it lies within a few
// pixels of an edge: a sample of the same rows, each shortened to its edges and one pixel
// between them, drawn the same way at the same scale, holds every value. Those values are
// set as they are, the middle pixel of the sample stretched over the middle of the row.
// The line also reaches past the rows' sides, where it blends with what was there row
// after row; only when the clip keeps those columns out is the sample used.
bool CairoContext::fillAndEdgeRowsFromSample(std::span<const Rect> rects, std::span<const Color> colors,
                                             double lineWidth) {
  if (rects.empty()) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // One scale across and down, so that the line is as wide in device pixels both ways.
  if (m.xx != m.yy) return false;
  // Pixels drawn whole or not at all.
  const auto inClip = writableClip(m);
  if (!inClip) return false;
  const double scale = m.xx;
  const double reach = lineWidth / 2 * scale;  // device pixels on each side of an edge
  constexpr int kMaxReach = 8;
  if (!(reach > 0) || reach > kMaxReach) return false;
  const int k = static_cast<int>(std::ceil(reach - 1e-9));
  const int span = 2 * k + 1;
  const size_t n = rects.size();
  long x0 = 0;
  long x1 = 0;
  std::vector<long> ys(n + 1);
  const Rect first = rects[0].standardized();
  if (!wholePixel(m.xx * first.minX() + m.x0, x0) || !wholePixel(m.xx * first.maxX() + m.x0, x1) || x1 - x0 < span)
    return false;
  for (size_t i = 0; i < n; ++i) {
    const Rect r = rects[i].standardized();
    if (!wholePixel(m.yy * r.minY() + m.y0, ys[i]) || !wholePixel(m.yy * r.maxY() + m.y0, ys[i + 1]) ||
        ys[i + 1] - ys[i] < span)
      return false;
  }
  if (inClip->empty()) return true;  // all clipped away
  // The clip must keep the columns beside the rows out.
  long cy0 = inClip->front().y0;
  long cy1 = inClip->front().y1;
  for (const PixelBox& c : *inClip) {
    if (c.x0 < x0 || c.x1 > x1) return false;
    cy0 = std::min(cy0, c.y0);
    cy1 = std::max(cy1, c.y1);
  }

  const RowSample* sample = nullptr;
  for (const RowSample& s : rowSamples_)
    if (s.scale == scale && s.lineWidth == lineWidth && std::equal(s.colors.begin(), s.colors.end(), colors.begin(), colors.end()))
      sample = &s;
  if (!sample) {
    RowSample made{scale, lineWidth, {colors.begin(), colors.end()}, {}};
    const int width = span + 2 * k;
    const int height = static_cast<int>(n) * span + 2 * k;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    // As fillRect and strokeRect draw each row.
    for (size_t i = 0; i < n; ++i) {
      const double y = static_cast<double>(k + static_cast<int>(i) * span);
      for (const bool edge : {false, true}) {
        cairo_new_path(cr);
        cairo_rectangle(cr, k / scale, y / scale, span / scale, span / scale);
        cairosupport::setSource(cr, colors[i]);
        if (edge) {
          cairo_set_line_width(cr, lineWidth);
          cairo_stroke(cr);
        } else {
          cairo_fill(cr);
        }
      }
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && data;
    for (int y = k; ok && y < height - k; ++y)
      for (int x = k; ok && x < k + span; ++x) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, data + static_cast<ptrdiff_t>(y) * stride + x * 4, sizeof pixel);
        ok = pixel >> 24 == 0xff;  // opaque rows leave opaque pixels
        made.pixels.push_back(pixel);
      }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (!ok) return false;
    constexpr size_t kKeptRowSamples = 4;
    if (rowSamples_.size() >= kKeptRowSamples) rowSamples_.erase(rowSamples_.begin());
    rowSamples_.push_back(std::move(made));
    sample = &rowSamples_.back();
  }

  // Device pixels from a sample index: the k first and last stay at the edges, the middle
  // one stretches between them.
  const auto stretch = [&](int c, long from, long to) {
    if (c < k) return std::pair<long, long>{from + c, from + c + 1};
    if (c == k) return std::pair<long, long>{from + k, to - k};
    return std::pair<long, long>{to - (span - c), to - (span - c) + 1};
  };
  // Written straight into the bitmap: the clip is whole pixels and every value is opaque,
  // so each pixel inside the clip simply takes its value, as an opaque fill would set it.
  cairo_surface_flush(surface_);
  if (!cairo_image_surface_get_data(surface_)) return false;
  for (const PixelBox& clip : *inClip) {
    for (size_t i = 0; i < n; ++i) {
      for (int r = 0; r < span; ++r) {
        const auto [top, bottom] = stretch(r, ys[i], ys[i + 1]);
        const long y0 = std::max(top, clip.y0);
        const long y1 = std::min(bottom, clip.y1);
        if (y0 >= y1) continue;
        const uint32_t* values = &sample->pixels[(i * span + r) * span];
        for (int c = 0; c < span; ++c) {
          const auto [left, right] = stretch(c, x0, x1);
          const PixelBox piece = overlap({left, y0, right, y1}, clip);
          if (!isEmpty(piece)) setPixels(piece, values[c]);
        }
      }
    }
    cairo_surface_mark_dirty_rectangle(surface_, static_cast<int>(clip.x0), static_cast<int>(clip.y0),
                                       static_cast<int>(clip.x1 - clip.x0), static_cast<int>(clip.y1 - clip.y0));
  }
  // Above the first row and below the last the line lays over what was there: drawn as the
  // line draws it.
  const Rect last = rects[n - 1].standardized();
  if (cy0 < ys[0] || cy1 > ys[n]) applyWaitingClip();
  if (cy0 < ys[0]) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, first.minX(), first.minY() - lineWidth / 2, first.width(), lineWidth / 2);
    cairosupport::setSource(cr_, colors[0]);
    cairo_fill(cr_);
  }
  if (cy1 > ys[n]) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, last.minX(), last.maxY(), last.width(), lineWidth / 2);
    cairosupport::setSource(cr_, colors[n - 1]);
    cairo_fill(cr_);
  }
  return true;
}

}  // namespace platform
