// Toolbar slots, trade button rows, the trade tool bar's buttons and the tablet's
// full-screen button. Row backgrounds are stretched over buttons of any width, so they are
// flat bands with edge lines only, no rounded corners to distort.

#include <cairo.h>

#include <cmath>

#include "tools/artwork/Artwork.h"

namespace {

using artwork::fillVertical;
using artwork::roundedRect;
using artwork::setColour;

// A row button that only shades what lies under it: a faint darkening toward the foot, a
// light top edge and a grey divider on its right, both half see-through.
void rowShade(cairo_t* cr, double w, double h) {
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.07);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  setColour(cr, 0xFFFFFF, 0.5);
  cairo_rectangle(cr, 0, 0, w, 0.5);
  cairo_fill(cr);
  setColour(cr, 0x8A8A92, 0.55);
  cairo_rectangle(cr, w - 0.5, 4, 0.5, h - 8);
  cairo_fill(cr);
}

// One corner arrow of the full-screen mark, pointing away from the centre.
void cornerArrow(cairo_t* cr, double cx, double cy, double sx, double sy) {
  const double tip = 9.5, arm = 4.5;
  cairo_move_to(cr, cx + sx * tip, cy + sy * (tip - arm));
  cairo_line_to(cr, cx + sx * tip, cy + sy * tip);
  cairo_line_to(cr, cx + sx * (tip - arm), cy + sy * tip);
  cairo_move_to(cr, cx + sx * tip, cy + sy * tip);
  cairo_line_to(cr, cx + sx * 3.5, cy + sy * 3.5);
}

artwork::Register drawings({
    {"QMXtoolbarBG", 45, 44,
     [](cairo_t* cr) {
       // The pressed slot of a toolbar: a soft light wash with a brighter cap.
       cairo_rectangle(cr, 0, 0, 45, 44);
       fillVertical(cr, 0, 44, 0xFFFFFF, 0xFFFFFF, 0.16);
       setColour(cr, 0x4FA3FF);
       cairo_rectangle(cr, 4, 0, 37, 2);
       cairo_fill(cr);
     }},
    // The white skin's one picture for two buttons: a trade row's on a light screen, with
    // dark titles, and the title bar's settings button on the dark title band, with a
    // white title. Shading only, it leaves each its own ground.
    {"QMXTabButtonBg_1", 48, 30, [](cairo_t* cr) { rowShade(cr, 48, 30); }},
    {"QMXButton", 60, 28,
     [](cairo_t* cr) {
       // One flat blue, no shine or bevel, like the other buttons of the bars.
       roundedRect(cr, 0, 0, 60, 28, 5);
       setColour(cr, 0x2A7DD8);
       cairo_fill(cr);
     }},
    {"QMXFullScreenBtn", 24, 24,
     [](cairo_t* cr) {
       setColour(cr, 0xFFFFFF);
       cairo_set_line_width(cr, 1.8);
       cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
       cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
       for (const double sx : {-1.0, 1.0})
         for (const double sy : {-1.0, 1.0}) cornerArrow(cr, 12, 12, sx, sy);
       cairo_stroke(cr);
     }},
    {"qmxDemoRowIcon", 12, 12,
     [](cairo_t* cr) {
       // The demo's trade row marks a button that opens more choices.
       cairo_move_to(cr, 1.5, 3.5);
       cairo_line_to(cr, 10.5, 3.5);
       cairo_line_to(cr, 6, 9);
       cairo_close_path(cr);
       setColour(cr, 0xF5A623);
       cairo_fill(cr);
     }},
});

}  // namespace
