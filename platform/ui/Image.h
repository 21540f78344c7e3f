#pragma once
// Image: an immutable bitmap with a scale. Its size in points is its pixel size
// divided by the scale; a file named "name@2x.png" (or "@3x") has that scale.
// Pixels are kept as premultiplied ARGB, 32 bits each in native byte order, row
// after row (the form the Cairo context draws from).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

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

  // A PNG file; its scale from the "@2x"/"@3x" suffix of the name. Nothing when the
  // file is missing, is no PNG, or is too large.
  static std::shared_ptr<Image> fromFile(const std::string& path);
  // PNG bytes at the given scale; nothing when they do not decode.
  static std::shared_ptr<Image> fromData(const Data& png, double scale = 1);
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

  // The image as PNG bytes; empty when encoding fails.
  Data pngData() const;
  bool writePNG(const std::string& path) const;

 private:
  Image(int pixelWidth, int pixelHeight, double scale, std::vector<uint32_t> argb);

  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  double scale_ = 1;
  std::vector<uint32_t> argb_;
};

}  // namespace platform
