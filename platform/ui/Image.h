#pragma once
// Image: an immutable bitmap with a scale. Its size in points is its pixel size
// divided by the scale; a file named "name@2x.png" (or "@3x") has that scale.
// Pixels are kept as premultiplied ARGB, 32 bits each in native byte order, row
// after row (the form the Cairo context draws from).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

class Context;

class Image {
 public:
  // Outside image files are refused above these, before decoding.
  static constexpr size_t kMaxFileBytes = 32u << 20;
  static constexpr uint64_t kMaxPixels = 8192ull * 8192ull;

  // One pixel with straight (not premultiplied) components.
  struct Pixel {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
  };

  // What an image file's header says of the picture, read without decoding anything: a
  // PNG's IHDR chunk, a GIF's logical screen. For checking a picture's cost before it is
  // decoded.
  struct Header {
    enum class Format { PNG, GIF };
    Format format = Format::PNG;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    int bitDepth = 8;  // bits of one sample (PNG 1, 2, 4, 8 or 16; GIF 8)
    int colourType = 6;  // PNG: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    uint64_t pixels() const { return uint64_t{pixelWidth} * pixelHeight; }
  };
  // Nothing when the bytes start as neither, or the header is not a valid one (a zero side,
  // a bit depth its colour type does not allow).
  static std::optional<Header> readHeader(std::span<const uint8_t> bytes);

  // A PNG file; its scale from the "@2x"/"@3x" suffix of the name. Nothing when the
  // file is missing, is no PNG, or is too large.
  static std::shared_ptr<Image> fromFile(const std::string& path);
  // PNG bytes at the given scale; nothing when they do not decode. Only the chunks drawing
  // needs are read, and image data far past what the header's pixels need is refused, so
  // one decode costs in the picture's pixels, never in the file's other contents.
  static std::shared_ptr<Image> fromData(std::span<const uint8_t> png, double scale = 1);
  // An image of the given size (points) filled with the colour.
  static std::shared_ptr<Image> withColor(const Color& color, Size size = {1, 1}, double scale = 1);
  // Premultiplied ARGB pixels, width x height of them; nothing when the count does not match.
  static std::shared_ptr<Image> fromPixels(int pixelWidth, int pixelHeight, double scale, std::vector<uint32_t> argb);

  // The platform's named lookup in the main bundle, cached by name: a name without
  // extension means ".png"; on a screen of scale 2 or 3 "name@2x"/"name@3x" is
  // preferred to "name". Nothing when no file is found or it does not decode.
  static std::shared_ptr<const Image> named(std::string_view name);
  static void clearNamedCache();

  // 2 or 3 for a file name ending in "@2x"/"@3x" before its extension, else 1.
  static double scaleFromFileName(std::string_view path);

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  Size size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }
  double scale() const { return scale_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  const std::vector<uint32_t>& argb() const { return argb_; }
  // A transparent pixel outside the image.
  Pixel pixelAt(int x, int y) const;

  // A copy that stretches when drawn larger or smaller: a cap width (points) keeps that
  // many columns at the left fixed, the one column after them stretches and the rest
  // stays fixed at the right; a cap height does the same for rows at the top. A cap of 0
  // leaves that direction scaled as a whole; a negative cap counts from the other edge
  // (-44 keeps 44 columns at the right fixed and stretches the column before them).
  // Caps beyond the image are cut to it.
  std::shared_ptr<Image> stretchableImage(int leftCapWidth, int topCapHeight) const;
  int leftCapWidth() const { return leftCap_; }
  int topCapHeight() const { return topCap_; }
  bool isStretchable() const { return !parts_.empty(); }

  // One part of the image and where it goes.
  struct Slice {
    std::shared_ptr<const Image> part;  // empty: the whole image
    Rect rect;
  };
  // How the image fills `rect`: the whole image for one that does not stretch, else its
  // three (one direction) or nine parts. Fixed caps wider than the rectangle shrink
  // alike and the stretching part then takes nothing.
  std::vector<Slice> slicesFor(const Rect& rect) const;

  // The image as PNG bytes; empty when encoding fails.
  Data pngData() const;
  bool writePNG(const std::string& path) const;

 private:
  Image(int pixelWidth, int pixelHeight, double scale, std::vector<uint32_t> argb);

  // The pixels of the rectangle (pixel units), cut to the image.
  std::shared_ptr<const Image> crop(int x, int y, int width, int height) const;

  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  double scale_ = 1;
  std::vector<uint32_t> argb_;
  int leftCap_ = 0;
  int topCap_ = 0;
  // A stretchable image's parts, row after row; columns_ x rows_ of them.
  std::vector<std::shared_ptr<const Image>> parts_;
  // Pixel edges of the parts: 0, the cap, the cap + 1 column, the width (or just 0, width).
  std::vector<int> columnEdges_;
  std::vector<int> rowEdges_;
};

// Draws the image into the rectangle: scaled to fill, or by its slices when it stretches.
void drawImage(Context& context, const Image& image, const Rect& rect);

}  // namespace platform
