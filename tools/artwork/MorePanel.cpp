// Icons of the function grid and the more panel: a rounded tile in a colour of its own
// with a white glyph, 46 points square (the grid's least icon size), the same in both
// skins.

#include <cairo.h>

#include <cmath>
#include <functional>

#include "tools/artwork/Artwork.h"

namespace {

// Coordinates in the glyphs below are plain numbers on this 46-point square, with 23 as its
// middle, so changing the size alone would leave them off centre.
constexpr double kSize = 46;
constexpr uint32_t kWhite = 0xFFFFFF;

// The tile: a slightly lighter top, a soft inner edge.
void tile(cairo_t* cr, uint32_t top, uint32_t bottom) {
  artwork::roundedRect(cr, 1, 1, kSize - 2, kSize - 2, 11);
  artwork::fillVertical(cr, 1, kSize - 1, top, bottom);
  // The path is traced again half a point further in, so the 1-point stroke covers 1 to 2 from the
  // picture's edge and stays inside the filled tile.
  artwork::roundedRect(cr, 1.5, 1.5, kSize - 3, kSize - 3, 10.5);
  artwork::setColour(cr, kWhite, 0.18);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Sets colour, width, caps and joins together, and they stay in force until changed. A glyph may
// then alter the width alone and keep the round ends.
void pen(cairo_t* cr, double width = 3.2) {
  artwork::setColour(cr, kWhite);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// An arrow along x = 23 from y0 to y1 with its head at y1.
void verticalArrow(cairo_t* cr, double y0, double y1) {
  pen(cr);
  // y grows downwards, so the barbs lie above a downward tip and below an upward one. From 30 to
  // 11 the head is 7 and the barbs start at 18; from 11 to 30 it is -7 and they start at 23.
  const double head = y1 > y0 ? -7 : 7;
  cairo_move_to(cr, 23, y0);
  cairo_line_to(cr, 23, y1);
  cairo_move_to(cr, 16, y1 + head);
  cairo_line_to(cr, 23, y1);
  cairo_line_to(cr, 30, y1 + head);
  cairo_stroke(cr);
  // The ground line stays at 35 for both directions, clear of a tip at 30.
  cairo_move_to(cr, 13, 35);
  cairo_line_to(cr, 33, 35);
  cairo_stroke(cr);
}

artwork::Drawing icon(const char* name, uint32_t top, uint32_t bottom, std::function<void(cairo_t*)> glyph) {
  // Captures by value, because the callback outlives this call. The tile goes first, being opaque,
  // and leaves a faint white as the source, so each glyph sets its own colour.
  return {name, kSize, kSize, [top, bottom, glyph](cairo_t* cr) {
            tile(cr, top, bottom);
            glyph(cr);
          }};
}

static artwork::Register drawings({
    icon("qmxfunc_buy", 0xF0625A, 0xD23C34, [](cairo_t* cr) { verticalArrow(cr, 30, 11); }),
    icon("qmxfunc_sell", 0x45C065, 0x23984A, [](cairo_t* cr) { verticalArrow(cr, 11, 30); }),
    icon("qmxfunc_cancel", 0xF5A04A, 0xE07A1E,
         [](cairo_t* cr) {
           pen(cr);
           cairo_arc(cr, 23, 23, 12, 0, 2 * M_PI);
           cairo_stroke(cr);
           cairo_move_to(cr, 18, 18);
           cairo_line_to(cr, 28, 28);
           cairo_move_to(cr, 28, 18);
           cairo_line_to(cr, 18, 28);
           cairo_stroke(cr);
         }),
    icon("qmxfunc_query", 0x5A96EC, 0x2E6CCB,
         [](cairo_t* cr) {
           pen(cr);
           cairo_arc(cr, 20.5, 20.5, 8.5, 0, 2 * M_PI);
           cairo_stroke(cr);
           cairo_set_line_width(cr, 4);
           // The handle starts on the ring: at 45 degrees the circle's centre line passes about
           // 26.5, and half the pen width carries it past 27.
           cairo_move_to(cr, 27, 27);
           cairo_line_to(cr, 34, 34);
           cairo_stroke(cr);
         }),
    icon("qmxfunc_position", 0xA078E0, 0x7448C4,
         [](cairo_t* cr) {
           artwork::setColour(cr, kWhite);
           const double bars[][2] = {{12, 14}, {20, 21}, {28, 9}};
           for (const auto& b : bars) {
             // Bars are given as left edge and height and grow up from 35, so {20, 21} spans 14 to
             // 35.
             artwork::roundedRect(cr, b[0], 35 - b[1], 6, b[1], 1.5);
             cairo_fill(cr);
           }
           pen(cr, 2);
           // The 2-point line covers 34.5 to 36.5, overlapping the bars' feet so that no gap
           // shows.
           cairo_move_to(cr, 10, 35.5);
           cairo_line_to(cr, 36, 35.5);
           cairo_stroke(cr);
         }),
    icon("qmxfunc_transfer", 0x3CBDBD, 0x178F8F,
         [](cairo_t* cr) {
           pen(cr, 3);
           cairo_move_to(cr, 12, 17);
           cairo_line_to(cr, 33, 17);
           cairo_move_to(cr, 28, 12);
           cairo_line_to(cr, 33, 17);
           cairo_line_to(cr, 28, 22);
           // The lower arrow is the upper one turned half round about (23, 23); move both together
           // to keep the balance.
           cairo_move_to(cr, 34, 29);
           cairo_line_to(cr, 13, 29);
           cairo_move_to(cr, 18, 24);
           cairo_line_to(cr, 13, 29);
           cairo_line_to(cr, 18, 34);
           cairo_stroke(cr);
         }),
    icon("qmxfunc_ipo", 0xEEB93A, 0xD09414,
         [](cairo_t* cr) {
           artwork::setColour(cr, kWhite);
           for (int i = 0; i < 10; ++i) {
             // Even steps are the star's points, odd ones its notches, 36 degrees apart. Step 0
             // lands at (23, 11), step 1 near (26.2, 19.6).
             const double r = i % 2 ? 5.5 : 13;
             const double a = -M_PI / 2 + i * M_PI / 5;
             const double x = 23 + r * std::cos(a);
             // Centred on 24, not 23: the top point reaches 11 but the lowest only about 34.5, so
             // this balances the star in the tile.
             const double y = 24 + r * std::sin(a);
             if (i == 0)
               cairo_move_to(cr, x, y);
             else
               cairo_line_to(cr, x, y);
           }
           cairo_close_path(cr);
           cairo_fill(cr);
         }),
    icon("qmxfunc_margin", 0x6A78E6, 0x3E4CC6,
         [](cairo_t* cr) {
           pen(cr, 2.6);
           cairo_move_to(cr, 23, 11);
           cairo_line_to(cr, 23, 34);
           cairo_move_to(cr, 16, 34.5);
           cairo_line_to(cr, 30, 34.5);
           cairo_move_to(cr, 11, 15);
           cairo_line_to(cr, 35, 15);
           cairo_stroke(cr);
           // The two pans.
           cairo_arc(cr, 13.5, 24, 5, 0, M_PI);
           // From 0 to pi the arc runs through the lower half, and closing it draws the flat rim
           // at 24.
           cairo_close_path(cr);
           cairo_fill(cr);
           cairo_arc(cr, 32.5, 24, 5, 0, M_PI);
           cairo_close_path(cr);
           cairo_fill(cr);
           cairo_set_line_width(cr, 1.4);
           // Each pair of cords hangs from the beam at 15 and ends half a point inside its pan's
           // rim, here 9 and 18 within 8.5 to 18.5.
           cairo_move_to(cr, 13.5, 15);
           cairo_line_to(cr, 9, 24);
           cairo_move_to(cr, 13.5, 15);
           cairo_line_to(cr, 18, 24);
           cairo_move_to(cr, 32.5, 15);
           cairo_line_to(cr, 28, 24);
           cairo_move_to(cr, 32.5, 15);
           cairo_line_to(cr, 37, 24);
           cairo_stroke(cr);
         }),
    icon("qmxfunc_fund", 0xE87AA4, 0xC9497A,
         [](cairo_t* cr) {
           pen(cr, 2.6);
           cairo_arc(cr, 23, 23, 12.5, 0, 2 * M_PI);
           cairo_stroke(cr);
           artwork::setColour(cr, kWhite);
           artwork::centredText(cr, "\xC2\xA5", 23, 23.5, 16, true);
         }),
    icon("qmxfunc_news", 0x7C96B2, 0x4E6A88,
         [](cairo_t* cr) {
           pen(cr, 2.4);
           artwork::roundedRect(cr, 12, 10, 22, 26, 3);
           cairo_stroke(cr);
           cairo_set_line_width(cr, 2.2);
           for (double y : {17.0, 22.5, 28.0}) {
             cairo_move_to(cr, 16.5, y);
             // The last line stops short, like the end of a paragraph.
             cairo_line_to(cr, y < 28 ? 29.5 : 24.5, y);
           }
           cairo_stroke(cr);
         }),
    icon("qmxfunc_account", 0x4AB4EA, 0x1E88C6,
         [](cairo_t* cr) {
           artwork::setColour(cr, kWhite);
           cairo_arc(cr, 23, 17, 6, 0, 2 * M_PI);
           cairo_fill(cr);
           cairo_move_to(cr, 11, 35);
           // Both curves meet at (23, 24.5) with level control points, so the shoulders join
           // without a corner, 1.5 points below the head.
           cairo_curve_to(cr, 11, 26, 17, 24.5, 23, 24.5);
           cairo_curve_to(cr, 29, 24.5, 35, 26, 35, 35);
           cairo_close_path(cr);
           cairo_fill(cr);
         }),
    icon("qmxfunc_more", 0x9AA0A8, 0x6E747C,
         [](cairo_t* cr) {
           artwork::setColour(cr, kWhite);
           for (double x : {14.0, 23.0, 32.0}) {
             cairo_arc(cr, x, 23, 3, 0, 2 * M_PI);
             // Filling inside the loop empties the path; otherwise cairo_arc would link each dot
             // to the one before.
             cairo_fill(cr);
           }
         }),
});

}  // namespace
