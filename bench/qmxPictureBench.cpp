// Writing pictures as the gallery and the demo session do, beside Cairo alone:
// - a set of the gallery's pictures (every fourth entry, both skins, phone and tablet),
//   drawn once; each run makes a bitmap, paints the picture into it and writes it as PNG
//   bytes, once through the Cairo context (pngData, the path the gallery takes) and once
//   with Cairo alone (a surface, a paint, cairo_surface_write_to_png_stream with the same
//   chunk writer). Goal: the context within 1.2 times of Cairo alone;
// - the same through image() and Image::pngData, the way of callers that keep the image.
// Counters: "pictures" per run, "bytes" of PNG written per run.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <vector>

#include "demo/qmxDemoGallery.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Image.h"

namespace {

struct Picture {
  std::shared_ptr<platform::Image> image;
  platform::Size points;
  double scale = 1;
};

// The gallery's home folder for the run, removed at exit.
struct Home {
  std::string path;
  Home() {
    char pattern[] = "/tmp/qmxPictureBench.XXXXXX";
    if (const char* made = mkdtemp(pattern)) path = made;
  }
  ~Home() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> kPictures = [] {
    std::vector<Picture> out;
    static Home home;
    std::string error;
    if (!qmxDemoGallery::prepare(home.path, QMX_DEMO_BUNDLE_DIR, error)) {
      std::fprintf(stderr, "qmxPictureBench: %s\n", error.c_str());
      return out;
    }
    const auto& entries = qmxDemoGallery::entries();
    for (size_t i = 0; i < entries.size(); i += 4) {
      for (const auto& device : qmxDemoGallery::devices()) {
        for (int skin : qmxDemoGallery::kSkins) {
          auto image = qmxDemoGallery::render(entries[i], skin, device);
          if (image) out.push_back({image, device.environment.screenBounds().size, device.environment.screenScale});
        }
      }
    }
    return out;
  }();
  return kPictures;
}

cairo_status_t appendChunk(void* closure, const unsigned char* bytes, unsigned int length) {
  auto* out = static_cast<platform::Data*>(closure);
  out->insert(out->end(), bytes, bytes + length);
  return CAIRO_STATUS_SUCCESS;
}

void countPictures(benchmark::State& state, size_t bytes) {
  state.counters["pictures"] = static_cast<double>(pictures().size());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PicturesWithCairoAlone(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Picture& p : pictures()) {
      const int w = p.image->pixelWidth();
      const int h = p.image->pixelHeight();
      auto* pixels = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(p.image->argb().data()));
      cairo_surface_t* source = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, w * 4);
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_t* cr = cairo_create(surface);
      cairo_set_source_surface(cr, source, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      platform::Data png;
      if (cairo_surface_write_to_png_stream(surface, appendChunk, &png) != CAIRO_STATUS_SUCCESS) state.SkipWithError("png");
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
      cairo_surface_destroy(surface);
      cairo_surface_destroy(source);
    }
  }
  countPictures(state, bytes);
}
BENCHMARK(BM_PicturesWithCairoAlone)->Unit(benchmark::kMillisecond);

void BM_PicturesThroughTheContext(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Picture& p : pictures()) {
      platform::CairoContext context(p.points, p.scale);
      context.drawImage(*p.image, platform::Rect(0, 0, p.points.width, p.points.height));
      const platform::Data png = context.pngData();
      if (png.empty()) state.SkipWithError("png");
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
    }
  }
  countPictures(state, bytes);
}
BENCHMARK(BM_PicturesThroughTheContext)->Unit(benchmark::kMillisecond);

void BM_PicturesThroughTheContextsImage(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Picture& p : pictures()) {
      platform::CairoContext context(p.points, p.scale);
      context.drawImage(*p.image, platform::Rect(0, 0, p.points.width, p.points.height));
      const auto image = context.image();
      const platform::Data png = image ? image->pngData() : platform::Data();
      if (png.empty()) state.SkipWithError("png");
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
    }
  }
  countPictures(state, bytes);
}
BENCHMARK(BM_PicturesThroughTheContextsImage)->Unit(benchmark::kMillisecond);

}  // namespace
