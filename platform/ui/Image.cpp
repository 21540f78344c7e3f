#include "platform/ui/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/ui/CairoSupport.h"
#include "platform/ui/Context.h"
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

std::mutex& namedMutex() {
  static std::mutex m;
  return m;
}

// Cache of the named lookup: bundle path and name -> image.
std::map<std::string, std::shared_ptr<const Image>>& namedCache() {
  static std::map<std::string, std::shared_ptr<const Image>> cache;
  return cache;
}

// Pixel edges of the parts along one direction of `pixels` at `scale`, for a cap in points:
// just the two ends when it does not stretch, else the fixed part, the stretching line
// and the far fixed part (either fixed part may be empty).
std::vector<int> capEdges(int cap, int pixels, double scale) {
  if (cap == 0 || pixels <= 0) return {0, pixels};
  const int line = std::clamp(static_cast<int>(std::lround(scale)), 1, pixels);
  const int fixed = std::clamp(static_cast<int>(std::lround(std::abs(static_cast<double>(cap)) * scale)), 0, pixels - line);
  const int near = cap > 0 ? fixed : pixels - fixed - line;
  return {0, near, near + line, pixels};
}

// Lengths (points) of the parts along one direction filling `length`, from their edges.
std::vector<double> partLengths(const std::vector<int>& edges, double scale, double length) {
  if (edges.size() == 2) return {length};
  double nearLen = (edges[1] - edges[0]) / scale;
  double farLen = (edges[3] - edges[2]) / scale;
  double middle = length - nearLen - farLen;
  if (middle < 0) {
    const double fixed = nearLen + farLen;
    const double factor = fixed > 0 ? std::max(0.0, length) / fixed : 0;
    nearLen *= factor;
    farLen *= factor;
    middle = 0;
  }
  return {nearLen, middle, farLen};
}

}  // namespace

Image::Image(int pixelWidth, int pixelHeight, double scale, std::vector<uint32_t> argb)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), scale_(scale > 0 ? scale : 1), argb_(std::move(argb)) {}

std::shared_ptr<Image> Image::fromPixels(int pixelWidth, int pixelHeight, double scale, std::vector<uint32_t> argb) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
  if (argb.size() != static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight)) return nullptr;
  return std::shared_ptr<Image>(new Image(pixelWidth, pixelHeight, scale, std::move(argb)));
}

std::optional<Image::Header> Image::readHeader(std::span<const uint8_t> bytes) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Header header;
  if (bytes.size() >= 29 && std::memcmp(bytes.data(), kPngSignature, 8) == 0 &&
      std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    // IHDR: width, height (big-endian), bit depth, colour type, compression, filter, interlace.
    const auto be32 = [&](size_t at) {
      return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
             bytes[at + 3];
    };
    header.format = Header::Format::PNG;
    header.pixelWidth = be32(16);
    header.pixelHeight = be32(20);
    header.bitDepth = bytes[24];
    const uint8_t colour = bytes[25];
    header.interlaced = bytes[28] == 1;
    const int depth = header.bitDepth;
    const bool depthFits = colour == 0   ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                           : colour == 3 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                           : (colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16);
    // The PNG format itself allows no side above 2^31 - 1.
    if (!depthFits || bytes[28] > 1 || header.pixelWidth == 0 || header.pixelHeight == 0 ||
        header.pixelWidth > 0x7fffffffu || header.pixelHeight > 0x7fffffffu) {
      return std::nullopt;
    }
    return header;
  }
  if (bytes.size() >= 10 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0)) {
    header.format = Header::Format::GIF;
    header.pixelWidth = uint32_t{bytes[6]} | (uint32_t{bytes[7]} << 8);
    header.pixelHeight = uint32_t{bytes[8]} | (uint32_t{bytes[9]} << 8);
    if (header.pixelWidth == 0 || header.pixelHeight == 0) return std::nullopt;
    return header;
  }
  return std::nullopt;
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

std::shared_ptr<const Image> Image::crop(int x, int y, int width, int height) const {
  x = std::clamp(x, 0, pixelWidth_);
  y = std::clamp(y, 0, pixelHeight_);
  width = std::clamp(width, 0, pixelWidth_ - x);
  height = std::clamp(height, 0, pixelHeight_ - y);
  if (width == 0 || height == 0) return nullptr;
  std::vector<uint32_t> argb;
  argb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = y; row < y + height; ++row) {
    const auto start = argb_.begin() + static_cast<ptrdiff_t>(row) * pixelWidth_ + x;
    argb.insert(argb.end(), start, start + width);
  }
  return fromPixels(width, height, scale_, std::move(argb));
}

std::shared_ptr<Image> Image::stretchableImage(int leftCapWidth, int topCapHeight) const {
  std::shared_ptr<Image> image(new Image(pixelWidth_, pixelHeight_, scale_, argb_));
  image->leftCap_ = leftCapWidth;
  image->topCap_ = topCapHeight;
  image->columnEdges_ = capEdges(leftCapWidth, pixelWidth_, scale_);
  image->rowEdges_ = capEdges(topCapHeight, pixelHeight_, scale_);
  if (image->columnEdges_.size() == 2 && image->rowEdges_.size() == 2) return image;  // nothing stretches
  // Cut once here: drawing then only places the parts.
  for (size_t r = 0; r + 1 < image->rowEdges_.size(); ++r) {
    for (size_t c = 0; c + 1 < image->columnEdges_.size(); ++c) {
      const int x = image->columnEdges_[c];
      const int y = image->rowEdges_[r];
      image->parts_.push_back(crop(x, y, image->columnEdges_[c + 1] - x, image->rowEdges_[r + 1] - y));
    }
  }
  return image;
}

std::vector<Image::Slice> Image::slicesFor(const Rect& rect) const {
  const Rect r = rect.standardized();
  if (parts_.empty()) return {{std::shared_ptr<const Image>(), r}};
  const std::vector<double> widths = partLengths(columnEdges_, scale_, r.width());
  const std::vector<double> heights = partLengths(rowEdges_, scale_, r.height());
  std::vector<Slice> slices;
  double y = r.minY();
  for (size_t row = 0; row < heights.size(); ++row) {
    double x = r.minX();
    for (size_t col = 0; col < widths.size(); ++col) {
      const auto& part = parts_[row * widths.size() + col];
      if (part && widths[col] > 0 && heights[row] > 0) slices.push_back({part, Rect(x, y, widths[col], heights[row])});
      x += widths[col];
    }
    y += heights[row];
  }
  return slices;
}

void drawImage(Context& context, const Image& image, const Rect& rect) {
  for (const Image::Slice& slice : image.slicesFor(rect)) context.drawImage(slice.part ? *slice.part : image, slice.rect);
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
  cairo_surface_t* surface = cairosupport::surfaceOver(*this);
  Data out = cairosupport::pngFromSurface(surface);
  cairo_surface_destroy(surface);
  return out;
}

bool Image::writePNG(const std::string& path) const {
  const Data png = pngData();
  return !png.empty() && FileUtil::writeAtomically(path, std::span<const uint8_t>(png.data(), png.size()));
}

}  // namespace platform
