#include "platform/ui/Image.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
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

// ---------------------------------------------------------------- PNG reading
//
// A PNG is an 8-byte signature and then chunks, each framed alike (big-endian):
// offset  size  field   meaning
//      0     4  length  bytes of data, at most 2^31 - 1
//      4     4  type    four letters; a lower-case first letter marks an ancillary chunk
//      8     n  data
//    8+n     4  CRC     of type and data
// Example: 00 00 00 00 49 45 4E 44 AE 42 60 82  ->  IEND, no data.
//
// Drawing needs IHDR, PLTE, IDAT, IEND and, of the ancillary chunks, tRNS. Every other
// ancillary chunk (text and compressed text, colour profiles, EXIF, animation frames...)
// is passed over by its framing as the bytes are handed to libpng: it is never inflated,
// kept, or even read. Critical chunks are all handed on, so one that libpng does not know
// still fails the picture. libpng itself runs with small limits on what one chunk may allocate
// and keeps no chunk it does not use, should one reach it.
//
// The work of a decode is bounded by what the header says: the IDAT chunks together (with
// their framing) may carry little more than the rows need, and libpng inflates only what
// the rows take; past that budget the picture is refused before the excess is inflated.

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Cairo draws from surfaces no side of which passes this.
constexpr uint32_t kMaxSide = 32767;
// PLTE (768 bytes) and tRNS (256) are the largest chunks libpng is handed and allocates for.
constexpr size_t kMaxKeptChunkBytes = 64u << 10;

uint32_t be32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

bool chunkNeeded(const uint8_t* type) {
  const bool critical = (type[0] & 0x20) == 0;
  return critical || std::memcmp(type, "tRNS", 4) == 0;
}

// The most the IDAT chunks of a picture of that header may hold, framing included: the raw
// rows (a filter byte each, and for an interlaced picture up to two bytes more on each row
// of its seven passes), plus an eighth for an encoder that compresses badly (fixed codes on
// noise), plus the zlib and block overhead of a small picture.
uint64_t idatBudget(const Image::Header& header) {
  static constexpr uint64_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint64_t bitsPerPixel = kChannels[header.colourType] * static_cast<uint64_t>(header.bitDepth);
  const uint64_t rowBytes = (uint64_t{header.pixelWidth} * bitsPerPixel + 7) / 8;
  const uint64_t raw = uint64_t{header.pixelHeight} * (rowBytes + 1) + 4 * uint64_t{header.pixelHeight} + 16;
  return raw + raw / 8 + 4096;
}

// The bytes libpng reads: the signature, then only the chunks drawing needs, each whole.
struct PngSource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;           // next byte to hand on or to pass over
  size_t leftInChunk = 8;  // of the chunk being handed on; the signature first
  uint64_t idatLeft = 0;   // of the IDAT budget
};

void readPng(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  while (length > 0) {
    if (source->leftInChunk == 0) {
      // Past the chunks nothing needs, to the next one that is needed.
      for (;;) {
        if (source->size - source->at < 8) png_error(png, "truncated");
        const uint32_t dataLength = be32(source->data + source->at);
        if (dataLength > 0x7fffffffu) png_error(png, "chunk length out of range");
        const uint64_t whole = uint64_t{dataLength} + 12;
        const uint8_t* type = source->data + source->at + 4;
        if (chunkNeeded(type)) {
          if (std::memcmp(type, "IDAT", 4) == 0) {
            if (whole > source->idatLeft) png_error(png, "more image data than the picture needs");
            source->idatLeft -= whole;
          }
          source->leftInChunk = static_cast<size_t>(std::min<uint64_t>(whole, source->size - source->at));
          break;
        }
        if (whole >= source->size - source->at) png_error(png, "truncated");
        source->at += static_cast<size_t>(whole);
      }
    }
    const size_t n = std::min(length, source->leftInChunk);
    if (n == 0) png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, n);
    out += n;
    length -= n;
    source->at += n;
    source->leftInChunk -= n;
  }
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarned(png_structp, png_const_charp) {}

// Decodes into `rgba` (4 bytes a pixel, rows of the header's width, already sized): true
// when every row was read. A failure jumps back here past libpng's frames and readPng's,
// which have nothing to destroy.
bool readPngRows(PngSource& source, const Image::Header& header, uint8_t* rgba) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<png_bytep> rows(header.pixelHeight);
  const size_t stride = size_t{header.pixelWidth} * 4;
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgba + y * stride;
  png_bytepp rowPointers = rows.data();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxKeptChunkBytes);
  png_set_chunk_cache_max(png, 1);  // 1: none is kept
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_read_fn(png, &source, readPng);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != header.pixelWidth || png_get_image_height(png, info) != header.pixelHeight) {
    png_error(png, "header changed");
  }
  // Every kind of PNG becomes 8-bit RGBA, as Cairo's reader made it: no gamma is applied.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size");
  png_read_image(png, rowPointers);
  // Nothing after the image is wanted: what follows the last row is never read.
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// RGBA bytes in place to premultiplied ARGB words, rounding as Cairo does.
void premultiply(std::vector<uint32_t>& pixels) {
  const auto times = [](uint32_t alpha, uint32_t colour) {
    const uint32_t t = alpha * colour + 0x80;
    return ((t >> 8) + t) >> 8;
  };
  for (uint32_t& pixel : pixels) {
    uint8_t c[4];
    std::memcpy(c, &pixel, 4);
    const uint32_t a = c[3];
    pixel = a == 0xff ? (0xff000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2])
                      : (a << 24 | times(a, c[0]) << 16 | times(a, c[1]) << 8 | times(a, c[2]));
  }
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
    header.colourType = colour;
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

std::shared_ptr<Image> Image::fromData(std::span<const uint8_t> png, double scale) {
  const std::optional<Header> header = readHeader(png);
  if (!header || header->format != Header::Format::PNG || header->pixels() > kMaxPixels ||
      header->pixelWidth > kMaxSide || header->pixelHeight > kMaxSide) {
    return nullptr;
  }
  std::vector<uint32_t> pixels(header->pixels());
  PngSource source{png.data(), png.size()};
  source.idatLeft = idatBudget(*header);
  if (!readPngRows(source, *header, reinterpret_cast<uint8_t*>(pixels.data()))) return nullptr;
  premultiply(pixels);
  return fromPixels(static_cast<int>(header->pixelWidth), static_cast<int>(header->pixelHeight), scale,
                    std::move(pixels));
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
  // The screen's scale picks the file (@2x, @3x), so it is part of the key: a lookup made
  // for another screen must not decide which picture this one gets.
  const double screenScale = Environment::current().screenScale;
  const std::string key = bundle->path() + "\n" + base + "." + type + "\n" + std::to_string(screenScale);
  std::lock_guard lock(namedMutex());
  if (auto it = namedCache().find(key); it != namedCache().end()) return it->second;

  std::vector<std::string> candidates;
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
