// qmx-guide-gif FILE: writes the guide's animated page, a quote line drawn across a dark
// page in twelve frames, as an animated GIF. Run it for
// demo/bundle/qmx_iphone.bundle/image/qmxStart_anim.gif and commit the file.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/ui/GifImage.h"
#include "tools/artwork/Artwork.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr int kFrames = 12;

// Each picture gets its own surface and context, both destroyed before returning; what leaves is a
// plain pixel copy.
std::shared_ptr<platform::Image> frame(int index) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Few colours, so the GIF's palette holds them exactly.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  artwork::setColour(cr, 0x1A1D2E);
  cairo_paint(cr);
  artwork::setColour(cr, 0x2A2E45);
  cairo_set_line_width(cr, 1);
  for (int y = 40; y < kHeight; y += 40) {
    // The half pixel centres the 1-wide line on one pixel row; at a whole number it would straddle
    // two.
    cairo_move_to(cr, 0, y + 0.5);
    cairo_line_to(cr, kWidth, y + 0.5);
  }
  cairo_stroke(cr);
  const double pts[][2] = {{20, 330}, {60, 300}, {100, 316}, {140, 262}, {180, 280}, {220, 220}, {260, 236}, {300, 170}};
  // Counts the line's segments, fractions included. Frame 0 gives 1, the whole first segment;
  // frame 1 gives 1 + 7/11 = 1.64, so the line runs 64% into the second and stops near (85, 310).
  const double shown = 1 + (7.0 * index) / (kFrames - 1);
  artwork::setColour(cr, 0xE0403A);
  cairo_set_line_width(cr, 5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, pts[0][0], pts[0][1]);
  double x = pts[0][0], y = pts[0][1];
  for (int i = 1; i < 8 && i - 1 < shown; ++i) {
    const double part = std::min(1.0, shown - (i - 1));
    x = pts[i - 1][0] + (pts[i][0] - pts[i - 1][0]) * part;
    y = pts[i - 1][1] + (pts[i][1] - pts[i - 1][1]) * part;
    cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  artwork::setColour(cr, 0xFFFFFF);
  // x and y still hold the last point the loop reached, so the dot sits on the line's tip.
  cairo_arc(cr, x, y, 7, 0, 2 * M_PI);
  cairo_fill(cr);
  artwork::setColour(cr, 0x008CDC);
  // The bar grows by 240 / 12 = 20 units a frame and is full in the last one.
  cairo_rectangle(cr, 40, 390, (kWidth - 80) * (index + 1.0) / kFrames, 8);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<uint32_t> argb(size_t(kWidth) * kHeight);
  // Copied row by row because cairo chooses the stride, which may exceed the 1280 bytes of a row.
  // The surface owns `data`, so it is destroyed only afterwards.
  for (int row = 0; row < kHeight; ++row) std::memcpy(&argb[size_t(row) * kWidth], data + row * stride, kWidth * 4);
  cairo_surface_destroy(surface);
  return platform::Image::fromPixels(kWidth, kHeight, 1, std::move(argb));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::vector<platform::GifFrame> frames;
  // 0.15 s a frame, the last one held longer.
  for (int i = 0; i < kFrames; ++i) frames.push_back({frame(i), i + 1 == kFrames ? 1.0 : 0.15});
  const platform::Data gif = platform::GifImage::encode(frames);
  // An empty encoding counts as a failure too, and nothing is then written.
  if (gif.empty() || !platform::FileUtil::writeAtomically(argv[1], gif, 0644)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu bytes written to %s\n", gif.size(), argv[1]);
  return 0;
}
