#include "platform/ui/CairoSupport.h"

#include <cstring>

namespace platform::cairosupport {

namespace {

// A new ARGB32 surface holding the source's pixels (any format is converted).
cairo_surface_t* argbCopy(cairo_surface_t* source, int width, int height) {
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(copy);
  return copy;
}

}  // namespace

cairo_surface_t* surfaceOver(const Image& image) {
  // Cairo only reads a source surface; the cast does not let anyone write the image.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.argb().data()));
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(),
                                             image.pixelWidth() * 4);
}

std::shared_ptr<Image> imageFromSurface(cairo_surface_t* surface, double scale) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  if (w <= 0 || h <= 0) return nullptr;
  // A surface already in the image's form is read as it is; others are converted first.
  const bool argb = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  cairo_surface_t* source = argb ? cairo_surface_reference(surface) : argbCopy(surface, w, h);
  std::shared_ptr<Image> image;
  if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(source);
    std::vector<uint32_t> pixels;
    // Filled row by row: zeroing a whole picture first only to overwrite it cost as much
    // as the copy.
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    const unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      pixels.insert(pixels.end(), row, row + w);
    }
    image = Image::fromPixels(w, h, scale, std::move(pixels));
  }
  cairo_surface_destroy(source);
  return image;
}

namespace {

cairo_status_t appendChunk(void* closure, const unsigned char* bytes, unsigned int length) {
  auto* out = static_cast<Data*>(closure);
  out->insert(out->end(), bytes, bytes + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Data pngFromSurface(cairo_surface_t* surface) {
  Data out;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return out;
  if (cairo_surface_write_to_png_stream(surface, appendChunk, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}

void setSource(cairo_t* cr, const Color& color) {
  if (!color.isPattern()) {
    cairo_set_source_rgba(cr, color.redComponent(), color.greenComponent(), color.blueComponent(), color.alpha());
    return;
  }
  const auto& image = color.patternImage();
  if (!image || image->pixelWidth() <= 0) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    return;
  }
  cairo_surface_t* surface = surfaceOver(*image);
  // The pattern must not outlive the image: take a copy of the pixels into the pattern.
  cairo_surface_t* copy = argbCopy(surface, image->pixelWidth(), image->pixelHeight());
  cairo_surface_destroy(surface);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
  cairo_surface_destroy(copy);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, image->scale(), image->scale());
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

}  // namespace platform::cairosupport
