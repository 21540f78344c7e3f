#pragma once
// Cairo glue shared by images and the Cairo context. Internal to the screen layer.

#include <cairo.h>

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace platform::cairosupport {

// A surface over the image's pixels (no copy): read it only while the image lives,
// and destroy it when done.
cairo_surface_t* surfaceOver(const Image& image);
// A copy of an image surface's pixels (any format) as an image; nothing on error.
std::shared_ptr<Image> imageFromSurface(cairo_surface_t* surface, double scale);
// An image surface as PNG bytes, encoded from its own pixels; empty when encoding fails.
// The caller flushes a surface it has drawn on.
Data pngFromSurface(cairo_surface_t* surface);
// Paints with the colour; a pattern colour tiles its image at the image's scale.
void setSource(cairo_t* cr, const Color& color);

}  // namespace platform::cairosupport
