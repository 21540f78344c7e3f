// The title bars' pictures: buttons and marks drawn in white and the brand red over the
// dark title band both skins share. The logo alone is also drawn on the bars at the foot,
// light in the white skin, so its letters are red too.

#include <cmath>

#include "tools/artwork/Artwork.h"

namespace {

using artwork::centredText;
using artwork::roundedRect;
using artwork::setColour;
using artwork::textWidth;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xD8392B;
constexpr uint32_t kGold = 0xF2B33D;
// The logo's letters: a lighter shade of the mark's red, which reads about as well on the
// dark title band and bars as on the white skin's light bars (white letters vanished there).
constexpr uint32_t kLetterRed = 0xE5533F;
constexpr double kBadgeRadius = 5;
constexpr double kBadgeGap = 1.5;

void chevron(cairo_t* cr, double cx, double cy, double half, bool left, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double dx = left ? half * 0.6 : -half * 0.6;
  cairo_move_to(cr, cx + dx, cy - half);
  cairo_line_to(cr, cx - dx, cy);
  cairo_line_to(cr, cx + dx, cy + half);
  cairo_stroke(cr);
}

// A pill outline of the bar's buttons.
void pill(cairo_t* cr, double w, double h, double alpha) {
  roundedRect(cr, 1, 1, w - 2, h - 2, 5);
  setColour(cr, kWhite, alpha * 0.18);
  cairo_fill_preserve(cr);
  setColour(cr, kWhite, alpha * 0.55);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void logo(cairo_t* cr, bool badge) {
  // A round mark with a rising line, then the letters.
  cairo_arc(cr, 15, 15, 11, 0, 2 * M_PI);
  setColour(cr, kRed);
  cairo_fill(cr);
  setColour(cr, kWhite);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 8, 19);
  cairo_line_to(cr, 13, 14);
  cairo_line_to(cr, 16, 17);
  cairo_line_to(cr, 22, 10);
  cairo_stroke(cr);
  setColour(cr, kLetterRed);
  // The letters start clear of the round mark.
  centredText(cr, "QMX", 45, 15, 12);
  if (badge) {
    // The badge rides at the letters' top right, a little apart from them: over the
    // letters it hid the last one.
    const double x = 45 + textWidth(cr, "QMX", 12) / 2 + kBadgeGap + kBadgeRadius;
    cairo_arc(cr, x, 7, kBadgeRadius, 0, 2 * M_PI);
    setColour(cr, kGold);
    cairo_fill(cr);
    setColour(cr, 0x222222);
    centredText(cr, "1", x, 7, 7);
  }
}

void marketTag(cairo_t* cr, uint32_t colour, const char* text) {
  roundedRect(cr, 0, 0, 12, 9, 1.5);
  setColour(cr, colour);
  cairo_fill(cr);
  setColour(cr, kWhite);
  centredText(cr, text, 6, 4.5, 5.5);
}

void magnifier(cairo_t* cr, double cx, double cy, double r) {
  setColour(cr, kWhite);
  cairo_set_line_width(cr, 2);
  cairo_arc(cr, cx - r * 0.25, cy - r * 0.25, r * 0.7, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, cx + r * 0.25, cy + r * 0.25);
  cairo_line_to(cr, cx + r * 0.85, cy + r * 0.85);
  cairo_stroke(cr);
}

static artwork::Register drawings({
    {"QMXButtonClose", 32, 32,
     [](cairo_t* cr) {
       cairo_arc(cr, 16, 16, 11, 0, 2 * M_PI);
       setColour(cr, 0x000000, 0.35);
       cairo_fill_preserve(cr);
       setColour(cr, kWhite, 0.9);
       cairo_set_line_width(cr, 1.5);
       cairo_stroke(cr);
       cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
       cairo_set_line_width(cr, 2);
       cairo_move_to(cr, 12, 12);
       cairo_line_to(cr, 20, 20);
       cairo_move_to(cr, 20, 12);
       cairo_line_to(cr, 12, 20);
       cairo_stroke(cr);
     }},
    {"QMXnavbarbackbg", 44, 30,
     [](cairo_t* cr) {
       setColour(cr, kWhite);
       chevron(cr, 14, 15, 8, true, 2.5);
       cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
       cairo_move_to(cr, 11, 15);
       cairo_line_to(cr, 30, 15);
       cairo_stroke(cr);
     }},
    {"QMXNavButtonBG", 50, 32, [](cairo_t* cr) { pill(cr, 50, 32, 1); }},
    {"QMXTabButtonBg", 48, 30, [](cairo_t* cr) { pill(cr, 48, 30, 1); }},
    {"QMXFuncButtonBg", 45, 44,
     [](cairo_t* cr) {
       // A pill under the title the button writes over it, with a small grid mark above.
       roundedRect(cr, 2, 9, 41, 26, 5);
       setColour(cr, kWhite, 0.18);
       cairo_fill_preserve(cr);
       setColour(cr, kWhite, 0.55);
       cairo_set_line_width(cr, 1);
       cairo_stroke(cr);
       setColour(cr, kGold);
       for (int i = 0; i < 4; ++i) {
         cairo_rectangle(cr, 36 + (i % 2) * 3, 3 + (i / 2) * 3, 2, 2);
         cairo_fill(cr);
       }
     }},
    {"QMXLogo", 68, 30, [](cairo_t* cr) { logo(cr, false); }},
    // Wider than the plain logo by the badge beside the letters.
    {"QMXLogo+1", 75, 30, [](cairo_t* cr) { logo(cr, true); }},
    {"QMXHKIcon", 12, 9, [](cairo_t* cr) { marketTag(cr, 0x2F7BD9, "HK"); }},
    {"QMXRZRQIcon", 12, 9, [](cairo_t* cr) { marketTag(cr, 0xE0822B, "R"); }},
    {"QMXArrow_Left", 12, 20,
     [](cairo_t* cr) {
       cairo_move_to(cr, 9, 4);
       cairo_line_to(cr, 3, 10);
       cairo_line_to(cr, 9, 16);
       cairo_close_path(cr);
       setColour(cr, kWhite, 0.9);
       cairo_fill(cr);
     }},
    {"QMXArrow_Right", 12, 20,
     [](cairo_t* cr) {
       cairo_move_to(cr, 3, 4);
       cairo_line_to(cr, 9, 10);
       cairo_line_to(cr, 3, 16);
       cairo_close_path(cr);
       setColour(cr, kWhite, 0.9);
       cairo_fill(cr);
     }},
    {"QMXnavbarsearch", 36, 30, [](cairo_t* cr) { magnifier(cr, 18, 15, 8); }},
    {"QMXAddButton", 36, 30,
     [](cairo_t* cr) {
       setColour(cr, kWhite);
       cairo_set_line_width(cr, 2.5);
       cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
       cairo_move_to(cr, 18, 7);
       cairo_line_to(cr, 18, 23);
       cairo_move_to(cr, 10, 15);
       cairo_line_to(cr, 26, 15);
       cairo_stroke(cr);
     }},
    {"QMXNoAccount", 36, 30,
     [](cairo_t* cr) {
       setColour(cr, kWhite);
       cairo_set_line_width(cr, 2);
       cairo_arc(cr, 18, 11, 4.5, 0, 2 * M_PI);
       cairo_stroke(cr);
       cairo_arc(cr, 18, 26, 9, M_PI * 1.1, M_PI * 1.9);
       cairo_stroke(cr);
     }},
    {"QMXReturnBack", 36, 30,
     [](cairo_t* cr) {
       // A hooked arrow: back to where the screen came from.
       setColour(cr, kWhite);
       cairo_set_line_width(cr, 2.2);
       cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
       cairo_arc(cr, 19, 16, 7, -M_PI / 2, M_PI / 2);
       cairo_line_to(cr, 11, 23);
       cairo_stroke(cr);
       chevron(cr, 12, 9, 4, true, 2.2);
       cairo_move_to(cr, 10, 9);
       cairo_line_to(cr, 19, 9);
       cairo_stroke(cr);
     }},
    {"QMXEditUserStock", 30, 30,
     [](cairo_t* cr) {
       // A pencil over a line.
       setColour(cr, kWhite);
       cairo_save(cr);
       cairo_translate(cr, 15, 14);
       cairo_rotate(cr, -M_PI / 4);
       cairo_rectangle(cr, -8, -2.5, 13, 5);
       cairo_fill(cr);
       cairo_move_to(cr, 6, -2.5);
       cairo_line_to(cr, 10, 0);
       cairo_line_to(cr, 6, 2.5);
       cairo_close_path(cr);
       cairo_fill(cr);
       cairo_restore(cr);
       cairo_set_line_width(cr, 1.5);
       cairo_move_to(cr, 6, 25);
       cairo_line_to(cr, 24, 25);
       cairo_stroke(cr);
     }},
    {"QMXMainTitleEx", 150, 30,
     [](cairo_t* cr) {
       // The round mark, a gap and the name, centred together: the name must not reach
       // into the mark.
       const char* name = "QMX Securities";
       const double nameWidth = textWidth(cr, name, 13);
       const double radius = 10;
       const double gap = 4;
       const double left = (150 - (2 * radius + gap + nameWidth)) / 2;
       cairo_arc(cr, left + radius, 15, radius, 0, 2 * M_PI);
       setColour(cr, kRed);
       cairo_fill(cr);
       setColour(cr, kWhite);
       centredText(cr, "Q", left + radius, 15, 12);
       centredText(cr, name, left + 2 * radius + gap + nameWidth / 2, 15, 13);
     }},
});

}  // namespace
