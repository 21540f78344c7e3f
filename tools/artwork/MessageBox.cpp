// The message box's buttons. The box is the same light panel in both skins and it fixes
// the title colours itself (light grey on the confirming button, black on the cancelling
// one), so one flat pair serves both skins: a deep red that carries the light title, and
// a near-white one with a hairline edge. The box scales a button image to the button as a
// whole, so the corners are kept small and the pictures sized like the common buttons.

#include <cairo.h>

#include "tools/artwork/Artwork.h"

namespace {

using artwork::roundedRect;
using artwork::setColour;

constexpr double kWidth = 120;
constexpr double kHeight = 35;
constexpr double kRadius = 5;

void button(cairo_t* cr, uint32_t fill, uint32_t edge, uint32_t shade) {
  roundedRect(cr, 0.5, 0.5, kWidth - 1, kHeight - 1, kRadius);
  setColour(cr, fill);
  cairo_fill_preserve(cr);
  setColour(cr, edge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // A slightly darker lower lip, so the button sits on the panel.
  cairo_save(cr);
  roundedRect(cr, 1, 1, kWidth - 2, kHeight - 2, kRadius - 0.5);
  cairo_clip(cr);
  setColour(cr, shade);
  cairo_rectangle(cr, 0, kHeight - 2.5, kWidth, 1.5);
  cairo_fill(cr);
  cairo_restore(cr);
}

artwork::Register drawings({
    {"qmxButtonRed", kWidth, kHeight, [](cairo_t* cr) { button(cr, 0xB01E1E, 0x8C1515, 0x961818); }},
    {"qmxDialogCancel", kWidth, kHeight, [](cairo_t* cr) { button(cr, 0xF7F7F8, 0xA9A9B0, 0xE4E4E7); }},
});

}  // namespace
