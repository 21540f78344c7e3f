// The demo bundle's images are drawn by this program, so the bundle holds only the
// project's own artwork. Each file of this folder registers the drawings of one group of
// components; `qmx-artwork FOLDER` writes them all as NAME@2x.png.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artwork {

struct Drawing {
  std::string name;      // file name in the bundle's image folder, without "@2x.png"
  double width = 0;      // points; the picture is twice as many pixels
  double height = 0;
  std::function<void(cairo_t*)> draw;  // draws in points on a transparent picture
};

std::vector<Drawing>& registry();

// At namespace scope in a drawing file: `static artwork::Register drawings({...});`
struct Register {
  explicit Register(std::vector<Drawing> drawings);
};

// 0xRRGGBB with an alpha of 0..1.
void setColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);
// A vertical gradient from `top` to `bottom` filling the current path.
void fillVertical(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom, double alpha = 1.0);
// Text centred on (cx, cy) in a sans face, for glyph-like marks and badges.
void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, bool bold = true);
// The inked width of what centredText draws, to set marks beside a text.
double textWidth(cairo_t* cr, const std::string& text, double size, bool bold = true);

}  // namespace artwork
