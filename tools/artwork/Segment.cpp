// The segment widgets' images: the tag strip's marker, the function bar's arrow in its
// two states, and the thin separator between the two words of a switch title.

#include "tools/artwork/Artwork.h"

namespace {

// A chevron in a `w` x `h` box pointing right (or left), stroked in white.
void chevron(cairo_t* cr, double w, double h, bool right) {
  const double inset = 1.6;
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double near = right ? inset : w - inset;
  const double far = right ? w - inset : inset;
  cairo_move_to(cr, near, inset);
  cairo_line_to(cr, far, h / 2);
  cairo_line_to(cr, near, h - inset);
  artwork::setColour(cr, 0xFFFFFF);
  cairo_stroke(cr);
}

}  // namespace

static artwork::Register drawings({
    // An upward notch under the selected tag, in the light colour of the page below.
    {"triangled", 12, 6,
     [](cairo_t* cr) {
       cairo_move_to(cr, 0, 6);
       cairo_line_to(cr, 6, 0.5);
       cairo_line_to(cr, 12, 6);
       cairo_close_path(cr);
       artwork::setColour(cr, 0xF2F2F2);
       cairo_fill(cr);
     }},
    // The function bar's arrow: folded (pointing right) and, when checked, unfolded.
    {"qmxFixArrow", 8, 12, [](cairo_t* cr) { chevron(cr, 8, 12, true); }},
    {"2", 8, 12, [](cairo_t* cr) { chevron(cr, 8, 12, false); }},
    // A hairline that fades out at both ends.
});
