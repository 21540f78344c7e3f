// The closable tab view's images: the strip's background (the active tab's colour), the
// dark shading left and right of the active tab with the tab's sloping flanks, and the
// close buttons.

#include "tools/artwork/Artwork.h"

namespace {

constexpr double kStripHeight = 33;
constexpr uint32_t kActiveTop = 0x646a74;
constexpr uint32_t kActiveBottom = 0x4a4f57;
constexpr uint32_t kShade = 0x24272c;

// The shading beside the active tab. `towardsRight`: the tab lies to the right of the
// picture (the left image), so the flank rises from bottom left to top right.
void shade(cairo_t* cr, double width, bool towardsRight) {
  const double top = 3;
  const double flare = 12;
  const double edge = towardsRight ? width : 0;
  const double foot = towardsRight ? width - flare : flare;
  cairo_new_path(cr);
  if (towardsRight) {
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width, 0);
    cairo_line_to(cr, width, top);
    cairo_curve_to(cr, edge - 4, top + 6, foot + 3, kStripHeight - 6, foot, kStripHeight);
    cairo_line_to(cr, 0, kStripHeight);
  } else {
    cairo_move_to(cr, width, 0);
    cairo_line_to(cr, 0, 0);
    cairo_line_to(cr, 0, top);
    cairo_curve_to(cr, edge + 4, top + 6, foot - 3, kStripHeight - 6, foot, kStripHeight);
    cairo_line_to(cr, width, kStripHeight);
  }
  cairo_close_path(cr);
  artwork::fillVertical(cr, 0, kStripHeight, 0x2c3036, kShade);
  // A light rim along the flank, where the active tab catches the light.
  cairo_new_path(cr);
  cairo_move_to(cr, edge, top);
  if (towardsRight) {
    cairo_curve_to(cr, edge - 4, top + 6, foot + 3, kStripHeight - 6, foot, kStripHeight);
  } else {
    cairo_curve_to(cr, edge + 4, top + 6, foot - 3, kStripHeight - 6, foot, kStripHeight);
  }
  artwork::setColour(cr, 0x8a919c, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The strip's bottom line runs under the shaded tabs only.
  cairo_rectangle(cr, 0, kStripHeight - 1, width, 1);
  artwork::setColour(cr, 0x15171a);
  cairo_fill(cr);
}

void closeMark(cairo_t* cr, uint32_t disc, double discAlpha, uint32_t cross) {
  cairo_new_path(cr);
  cairo_arc(cr, 14, 14, 7.5, 0, 2 * 3.14159265358979);
  artwork::setColour(cr, disc, discAlpha);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 11, 11);
  cairo_line_to(cr, 17, 17);
  cairo_move_to(cr, 17, 11);
  cairo_line_to(cr, 11, 17);
  artwork::setColour(cr, cross);
  cairo_stroke(cr);
}

static artwork::Register drawings({
    {"filetab-bg", 4, kStripHeight,
     [](cairo_t* cr) {
       cairo_rectangle(cr, 0, 0, 4, kStripHeight);
       artwork::fillVertical(cr, 0, kStripHeight, kActiveTop, kActiveBottom);
       cairo_rectangle(cr, 0, 0, 4, 1);
       artwork::setColour(cr, 0x7d838d);
       cairo_fill(cr);
     }},
    {"filetab-gradient-left", 45, kStripHeight, [](cairo_t* cr) { shade(cr, 45, true); }},
    {"filetab-gradient-right", 45, kStripHeight, [](cairo_t* cr) { shade(cr, 45, false); }},
    {"close-on", 28, 28, [](cairo_t* cr) { closeMark(cr, 0xe8eaed, 1.0, 0x3a3f46); }},
    {"close-off", 28, 28, [](cairo_t* cr) { closeMark(cr, 0x7a808a, 0.9, 0x24272c); }},
});

}  // namespace
