// The slide switch's track and slider, and the thin line between the two words of the
// two-word segment.

#include "tools/artwork/Artwork.h"

namespace {

// A dark track with a light rim: reads on both skins' backgrounds.
void track(cairo_t* cr) {
  artwork::roundedRect(cr, 0.5, 0.5, 119, 29, 14.5);
  artwork::fillVertical(cr, 0, 30, 0x1E1F21, 0x3A3C40);
  artwork::roundedRect(cr, 0.5, 0.5, 119, 29, 14.5);
  artwork::setColour(cr, 0x8A8F99, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void slider(cairo_t* cr) {
  artwork::roundedRect(cr, 1.5, 1.5, 57, 27, 13.5);
  artwork::fillVertical(cr, 1.5, 28.5, 0x4A8BDB, 0x2F64AD);
  artwork::roundedRect(cr, 1.5, 1.5, 57, 27, 13.5);
  artwork::setColour(cr, 0xFFFFFF, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Fades out towards both ends, as a divider in a title bar.
void seperatorLine(cairo_t* cr) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 24);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.75);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
  cairo_rectangle(cr, 0, 0, 1, 24);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

static artwork::Register drawings({
    {"DralSwitch-A", 120, 30, track},
    {"DralSwitch-B", 60, 30, slider},
    {"qmxTitleSepLine", 1, 24, seperatorLine},
});

}  // namespace
