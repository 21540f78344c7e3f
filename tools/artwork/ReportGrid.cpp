// The quote grid's column marks: the sort arrows of a column title and the quick-order
// button drawn over a cell of the selected row. Neutral greys that read on the grids of
// both skins.

#include <cairo.h>

#include "tools/artwork/Artwork.h"

namespace {

using artwork::roundedRect;
using artwork::setColour;

void arrow(cairo_t* cr, bool up) {
  const double tipY = up ? 1 : 7, baseY = up ? 7 : 1;
  cairo_move_to(cr, 5, tipY);
  cairo_line_to(cr, 9.5, baseY);
  cairo_line_to(cr, 0.5, baseY);
  cairo_close_path(cr);
  setColour(cr, 0x8E8E93);
  cairo_fill(cr);
}

artwork::Register drawings({
    {"ReportArrowUp", 10, 8, [](cairo_t* cr) { arrow(cr, true); }},
    {"ReportArrowDown", 10, 8, [](cairo_t* cr) { arrow(cr, false); }},
    {"QMXReportSort", 80, 44,
     [](cairo_t* cr) {
       // A framed pill inside the cell; the cell's text stays on top of it.
       roundedRect(cr, 8.5, 9.5, 63, 25, 12.5);
       setColour(cr, 0x8E8E93, 0.18);
       cairo_fill_preserve(cr);
       setColour(cr, 0x8E8E93, 0.8);
       cairo_set_line_width(cr, 1);
       cairo_stroke(cr);
     }},
});

}  // namespace
