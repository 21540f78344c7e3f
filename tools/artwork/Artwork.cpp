/*
 * Collects the drawings that Register objects hand in and provides the cairo helpers they draw
 * with. roundedRect only adds a path; setColour sets the source for a later fill, and fillVertical
 * sets a gradient and fills the current path itself.
 */
#include "tools/artwork/Artwork.h"

#include <cmath>

namespace artwork {

std::vector<Drawing>& registry() {
  // Built on the first call, so Register objects in other source files can add drawings during
  // start-up in any order.
  static std::vector<Drawing> all;
  return all;
}

Register::Register(std::vector<Drawing> drawings) {
  for (auto& d : drawings) registry().push_back(std::move(d));
}

void setColour(cairo_t* cr, uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
  // Half the shorter side is the limit: on 60 by 28, a radius of 20 becomes 14.
  radius = std::max(0.0, std::min(radius, std::min(width, height) / 2));
  // Keeps the first arc from being joined to an earlier point by a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom, double alpha) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  const auto stop = [p, alpha](double at, uint32_t rgb) {
    cairo_pattern_add_color_stop_rgba(p, at, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                      (rgb & 0xFF) / 255.0, alpha);
  };
  stop(0, top);
  stop(1, bottom);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

namespace {

// Leaves the font set on cr; centredText relies on that when it shows the text.
cairo_text_extents_t extentsOf(cairo_t* cr, const std::string& text, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e;
}

}  // namespace

double textWidth(cairo_t* cr, const std::string& text, double size, bool bold) {
  return extentsOf(cr, text, size, bold).width;
}

void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, bool bold) {
  const cairo_text_extents_t e = extentsOf(cr, text, size, bold);
  // Centres the ink, not the advance: with cx 50, width 10 and bearing 1 the pen starts at 44 and
  // the ink spans 45 to 55.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

}  // namespace artwork
