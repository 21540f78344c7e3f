// Icons of the demo menu's markets: the quote menu's rows (A shares, Shanghai, Shenzhen,
// the growth board, Hong Kong, the US) as flat tiles with one white character, in the
// size and style of the menu's other icons, the same in both skins.

#include <cairo.h>

#include <string>

#include "tools/artwork/Artwork.h"

namespace {

constexpr double kSize = 26;

// One short text centred in the tile, in the CJK sans face the screens use.
void mark(cairo_t* cr, const std::string& text, double size) {
  cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  artwork::setColour(cr, 0xFFFFFF);
  cairo_move_to(cr, kSize / 2 - e.width / 2 - e.x_bearing, kSize / 2 - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

artwork::Drawing market(const char* name, uint32_t colour, const char* text, double size = 15) {
  return {name, kSize, kSize, [colour, text, size](cairo_t* cr) {
            artwork::roundedRect(cr, 0, 0, kSize, kSize, 6);
            artwork::setColour(cr, colour);
            cairo_fill(cr);
            mark(cr, text, size);
          }};
}

artwork::Register drawings({
    market("qmximage_hs", 0xD8432F, "A", 16),
    market("qmximage_sha", 0xC8372C, "沪"),
    market("qmximage_sza", 0x2C6FC4, "深"),
    market("qmximage_cyb", 0xD9801C, "创"),
    market("qmximage_hk", 0x7A4FBF, "港"),
    market("qmximage_us", 0x1F8A74, "美"),
});

}  // namespace
