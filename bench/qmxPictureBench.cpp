// Writing pictures as the gallery and the demo session do, beside Cairo alone:
// - a set of the gallery's pictures (every fourth entry, both skins, phone and tablet),
//   drawn once; each run makes a bitmap, paints the picture into it and writes it as PNG
//   bytes, once through the Cairo context (pngData, the path the gallery takes) and once
//   with Cairo alone (a surface, a paint, cairo_surface_write_to_png_stream with the same
//   chunk writer). Goal: the context within 1.2 times of Cairo alone;
// - the same through image() and Image::pngData, the way of callers that keep the image.
// Counters: "pictures" per run, "bytes" of PNG written per run.
//
// Reading pictures a page may send, each the worst of its kind that the bounds let through
// (what one decode on the pictures' thread can cost):
// - one pixel behind N pairs of compressed text chunks (zTXt and iTXt) of almost 8 MB each
//   once inflated; 495 pairs is as many as a PNG reader would keep;
// - one pixel behind a million tiny ancillary chunks;
// - one pixel whose image data first runs through millions of empty deflate blocks;
// - the largest picture a page may decode (imageMaxPixels, 4096 x 4096 RGBA), of noise.
// Counters: "fileMB" of the PNG, "peakMB" the process grew by at its peak during the run.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <memory>
#include <string>
#include <vector>

#include "demo/qmxDemoGallery.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/web/WebScriptContext.h"
#include "tests/support/PngBytes.h"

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


// ------------------------------------------------------------------ reading pictures

using testsupport::be32;
using testsupport::deflated;
std::string chunk(const std::string& type, const std::string& data) { return testsupport::pngChunk(type, data); }
std::string header(uint32_t width, uint32_t height, int colour) {
  return testsupport::kPngSignature + testsupport::pngHeader(width, height, 8, colour);
}

const std::string kBlueRow("\x00\x00\x00\xff", 4);

size_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return static_cast<size_t>(std::stoull(line.substr(std::strlen(field)))) << 10;
  }
  return 0;
}

void readPictures(benchmark::State& state, const platform::Data& file, bool shows) {
  const size_t before = statusBytes("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";
  for (auto _ : state) {
    const auto image = platform::Image::fromData(file);
    if ((image != nullptr) != shows) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(image.get());
  }
  const size_t peak = statusBytes("VmHWM:");
  state.counters["fileMB"] = static_cast<double>(file.size()) / (1 << 20);
  state.counters["peakMB"] = static_cast<double>(peak > before ? peak - before : 0) / (1 << 20);
}

platform::Data bytesOf(const std::string& text) { return platform::Data(text.begin(), text.end()); }

void BM_ReadPixelBehindCompressedText(benchmark::State& state) {
  const std::string text = deflated(std::string(7'900'000, 'x'));
  const std::string pair = chunk("zTXt", std::string("T\0\0", 3) + text) + chunk("iTXt", std::string("T\0\1\0\0\0", 6) + text);
  std::string png = header(1, 1, 2);
  for (int64_t i = 0; i < state.range(0); ++i) png += pair;
  png += chunk("IDAT", deflated(kBlueRow)) + chunk("IEND", "");
  readPictures(state, bytesOf(png), true);
}
BENCHMARK(BM_ReadPixelBehindCompressedText)->Arg(8)->Arg(495)->Unit(benchmark::kMillisecond);

void BM_ReadPixelBehindAMillionChunks(benchmark::State& state) {
  std::string png = header(1, 1, 2);
  const std::string tiny = chunk("tEXt", std::string("T\0", 2));
  for (int i = 0; i < 1'000'000; ++i) png += tiny;
  png += chunk("IDAT", deflated(kBlueRow)) + chunk("IEND", "");
  readPictures(state, bytesOf(png), true);
}
BENCHMARK(BM_ReadPixelBehindAMillionChunks)->Unit(benchmark::kMillisecond);

// Empty blocks with fixed codes (ten bits each, making nothing), then the row, stored.
void BM_ReadPixelBehindEmptyBlocks(benchmark::State& state) {
  std::string stream = "\x78\x01";
  // Four blocks fill five bytes exactly: 0100000000 four times, first bit lowest.
  const std::string fourBlocks("\x02\x08\x20\x80\x00", 5);
  for (int i = 0; i < (8 << 20) / 5; ++i) stream += fourBlocks;
  stream += '\x01';  // the last block, stored, padded to the byte
  stream += std::string("\x04\x00\xfb\xff", 4) + kBlueRow;
  const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(kBlueRow.data()), 4);
  stream += be32(static_cast<uint32_t>(adler));
  readPictures(state, bytesOf(header(1, 1, 2) + chunk("IDAT", stream) + chunk("IEND", "")), false);
}
BENCHMARK(BM_ReadPixelBehindEmptyBlocks)->Unit(benchmark::kMillisecond);

void BM_ReadLargestPagePicture(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(std::sqrt(static_cast<double>(platform::WebEngineOptions{}.imageMaxPixels)));
  std::mt19937 noise(7);
  std::string rows;
  rows.reserve(static_cast<size_t>(side) * (side * 4 + 1));
  for (uint32_t y = 0; y < side; ++y) {
    rows += '\0';
    for (uint32_t x = 0; x < side; ++x) {
      const uint32_t v = noise();
      rows.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  readPictures(state, bytesOf(header(side, side, 6) + chunk("IDAT", deflated(rows, 1)) + chunk("IEND", "")), true);
}
BENCHMARK(BM_ReadLargestPagePicture)->Unit(benchmark::kMillisecond);

}  // namespace
