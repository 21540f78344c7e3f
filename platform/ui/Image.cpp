#include "platform/ui/Image.h"

#include <cairo.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/ui/CairoSupport.h"
#include "platform/ui/Environment.h"

namespace platform {

namespace {

// The PNG header: an 8-byte signature, then the IHDR chunk (length, "IHDR") whose
// first fields are the width and the height, big-endian at offsets 16 and 20.
bool pngHeaderAcceptable(const Data& png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0) return false;
  if (std::memcmp(png.data() + 12, "IHDR", 4) != 0) return false;
  const auto be32 = [&](size_t at) {
    return (uint64_t{png[at]} << 24) | (uint64_t{png[at + 1]} << 16) | (uint64_t{png[at + 2]} << 8) | png[at + 3];
  };
  const uint64_t w = be32(16);
  const uint64_t h = be32(20);
  return w > 0 && h > 0 && w * h <= Image::kMaxPixels;
}

struct ReadCursor {
  const Data* data;
  size_t at = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->data->size() - cursor->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, cursor->data->data() + cursor->at, length);
  cursor->at += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeChunk(void* closure, const unsigned char* bytes, unsigned int length) {
  static_cast<Data*>(closure)->insert(static_cast<Data*>(closure)->end(), bytes, bytes + length);
  return CAIRO_STATUS_SUCCESS;
}

std::mutex& namedMutex() {
  static std::mutex m;
  return m;
}

// Cache of the named lookup: bundle path and name -> image.
std::map<std::string, std::shared_ptr<const Image>>& namedCache() {
  static std::map<std::string, std::shared_ptr<const Image>> cache;
  return cache;
}

}  // namespace

Image::Image(int pixelWidth, int pixelHeight, double scale, std::vector<uint32_t> argb)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), scale_(scale > 0 ? scale : 1), argb_(std::move(argb)) {}

std::shared_ptr<Image> Image::fromPixels(int pixelWidth, int pixelHeight, double scale, std::vector<uint32_t> argb) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
  if (argb.size() != static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight)) return nullptr;
  return std::shared_ptr<Image>(new Image(pixelWidth, pixelHeight, scale, std::move(argb)));
}

std::shared_ptr<Image> Image::fromData(const Data& png, double scale) {
  if (!pngHeaderAcceptable(png)) return nullptr;
  ReadCursor cursor{&png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readChunk, &cursor);
  std::shared_ptr<Image> image = cairosupport::imageFromSurface(surface, scale);
  cairo_surface_destroy(surface);
  return image;
}

std::shared_ptr<Image> Image::fromFile(const std::string& path) {
  std::optional<Data> bytes = FileUtil::readFile(path, kMaxFileBytes);
  if (!bytes) return nullptr;
  return fromData(*bytes, scaleFromFileName(path));
}

std::shared_ptr<Image> Image::withColor(const Color& color, Size size, double scale) {
  if (scale <= 0) scale = 1;
  const int w = static_cast<int>(size.width * scale + 0.5);
  const int h = static_cast<int>(size.height * scale + 0.5);
  if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPixels) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  cairosupport::setSource(cr, color);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::shared_ptr<Image> image = cairosupport::imageFromSurface(surface, scale);
  cairo_surface_destroy(surface);
  return image;
}

double Image::scaleFromFileName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.size() >= 3 && name.substr(name.size() - 3) == "@2x") return 2;
  if (name.size() >= 3 && name.substr(name.size() - 3) == "@3x") return 3;
  return 1;
}

std::shared_ptr<const Image> Image::named(std::string_view name) {
  if (name.empty()) return nullptr;
  std::shared_ptr<Bundle> bundle = Bundle::main();
  std::string base(name);
  std::string type = "png";
  const size_t slash = base.find_last_of('/');
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    type = base.substr(dot + 1);
    base.resize(dot);
  }
  const std::string key = bundle->path() + "\n" + base + "." + type;
  std::lock_guard lock(namedMutex());
  if (auto it = namedCache().find(key); it != namedCache().end()) return it->second;

  std::vector<std::string> candidates;
  const double screenScale = Environment::current().screenScale;
  if (scaleFromFileName(base) == 1) {
    if (screenScale >= 3) candidates.push_back(base + "@3x");
    if (screenScale >= 2) candidates.push_back(base + "@2x");
  }
  candidates.push_back(base);
  for (const std::string& candidate : candidates) {
    const std::string path = bundle->pathForResource(candidate, type);
    if (path.empty()) continue;
    std::shared_ptr<const Image> image = fromFile(path);
    if (!image) continue;
    namedCache()[key] = image;
    return image;
  }
  return nullptr;
}

void Image::clearNamedCache() {
  std::lock_guard lock(namedMutex());
  namedCache().clear();
}

Image::Pixel Image::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return {};
  const uint32_t v = argb_[static_cast<size_t>(y) * static_cast<size_t>(pixelWidth_) + static_cast<size_t>(x)];
  const uint8_t a = static_cast<uint8_t>(v >> 24);
  if (a == 0) return {};
  const auto straight = [a](uint32_t c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
  return {straight((v >> 16) & 0xFF), straight((v >> 8) & 0xFF), straight(v & 0xFF), a};
}

Data Image::pngData() const {
  Data out;
  cairo_surface_t* surface = cairosupport::surfaceOver(*this);
  if (cairo_surface_write_to_png_stream(surface, writeChunk, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  cairo_surface_destroy(surface);
  return out;
}

bool Image::writePNG(const std::string& path) const {
  const Data png = pngData();
  return !png.empty() && FileUtil::writeAtomically(path, std::span<const uint8_t>(png.data(), png.size()));
}

}  // namespace platform
