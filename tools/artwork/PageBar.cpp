// Drawings of the bottom page bar and the self-drawn tab bar: the page icons of the black
// skin's icon-only bar (glyph and name, normal and selected, and the news page's status
// variants with a number badge), the glyphs of the white skin's drawn bar, the bar
// backgrounds of both skins, the checked-slot background and the tab highlight. Both
// skins' bars are dark, like the title band above them: the drawn bar writes its page
// names in a fixed light grey.

#include <cairo.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/artwork/Artwork.h"

namespace {

using artwork::Drawing;
using artwork::setColour;

constexpr uint32_t kBlackIcon = 0x9A9CA2;
constexpr uint32_t kBlackAccent = 0xF2573C;
constexpr uint32_t kWhiteIcon = 0xAEB3C0;
constexpr uint32_t kWhiteAccent = 0x5AA6FF;
constexpr uint32_t kBadge = 0xE53935;

using Glyph = std::function<void(cairo_t*)>;

// Each glyph draws in a 24 x 24 box at the origin as strokes of the current colour.
void home(cairo_t* cr) {
  cairo_move_to(cr, 2, 11.5);
  cairo_line_to(cr, 12, 2.5);
  cairo_line_to(cr, 22, 11.5);
  cairo_move_to(cr, 5, 9.5);
  cairo_line_to(cr, 5, 21.5);
  cairo_line_to(cr, 19, 21.5);
  cairo_line_to(cr, 19, 9.5);
  cairo_move_to(cr, 10, 21.5);
  cairo_line_to(cr, 10, 15.5);
  cairo_line_to(cr, 14, 15.5);
  cairo_line_to(cr, 14, 21.5);
  cairo_stroke(cr);
}

void quote(cairo_t* cr) {
  cairo_move_to(cr, 2.5, 2.5);
  cairo_line_to(cr, 2.5, 21.5);
  cairo_line_to(cr, 22, 21.5);
  cairo_stroke(cr);
  cairo_move_to(cr, 6, 17);
  cairo_line_to(cr, 10.5, 11);
  cairo_line_to(cr, 14, 14);
  cairo_line_to(cr, 21, 5);
  cairo_stroke(cr);
  cairo_move_to(cr, 16.5, 5);
  cairo_line_to(cr, 21, 5);
  cairo_line_to(cr, 21, 9.5);
  cairo_stroke(cr);
}

void trade(cairo_t* cr) {
  cairo_move_to(cr, 3, 8);
  cairo_line_to(cr, 21, 8);
  cairo_move_to(cr, 16.5, 3.5);
  cairo_line_to(cr, 21, 8);
  cairo_line_to(cr, 16.5, 12.5);
  cairo_move_to(cr, 21, 16.5);
  cairo_line_to(cr, 3, 16.5);
  cairo_move_to(cr, 7.5, 12);
  cairo_line_to(cr, 3, 16.5);
  cairo_line_to(cr, 7.5, 21);
  cairo_stroke(cr);
}

void news(cairo_t* cr) {
  artwork::roundedRect(cr, 4, 2.5, 16, 19.5, 2.5);
  cairo_stroke(cr);
  for (double y : {8.0, 12.0, 16.0}) {
    cairo_move_to(cr, 8, y);
    cairo_line_to(cr, y == 16.0 ? 13 : 16, y);
  }
  cairo_stroke(cr);
}

void more(cairo_t* cr) {
  for (double x : {3.0, 13.5})
    for (double y : {3.0, 13.5}) artwork::roundedRect(cr, x, y, 7.5, 7.5, 2);
  cairo_stroke(cr);
}

void badge(cairo_t* cr, double cx, double cy, int number) {
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, 7, 0, 2 * M_PI);
  setColour(cr, kBadge);
  cairo_fill_preserve(cr);
  setColour(cr, 0xFFFFFF);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  artwork::centredText(cr, std::to_string(number), cx, cy, 9.5, true);
}

void name(cairo_t* cr, const std::string& text, double cx, double cy, double size) {
  // The bundle's names are Chinese: a face that has them.
  cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void strokeStyle(cairo_t* cr, uint32_t colour, double width) {
  setColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// The icon-only bar's page image: 56 x 46 points, the glyph above the name.
Drawing captioned(const std::string& file, const Glyph& glyph, const std::string& caption, bool selected, int status) {
  return {file, 56, 46, [=](cairo_t* cr) {
            const uint32_t colour = selected ? kBlackAccent : kBlackIcon;
            cairo_save(cr);
            cairo_translate(cr, 16, 4);
            strokeStyle(cr, colour, selected ? 2.0 : 1.7);
            glyph(cr);
            cairo_restore(cr);
            setColour(cr, colour);
            name(cr, caption, 28, 37, 10.5);
            if (status > 0) badge(cr, 40, 7, status);
          }};
}

// The drawn bar's glyph: 26 x 26 points (the name is drawn by the bar).
Drawing bare(const std::string& file, const Glyph& glyph, uint32_t colour, int status) {
  return {file, 26, 26, [=](cairo_t* cr) {
            cairo_save(cr);
            cairo_translate(cr, 1, 1);
            strokeStyle(cr, colour, 1.8);
            glyph(cr);
            cairo_restore(cr);
            if (status > 0) badge(cr, 19, 7, status);
          }};
}

// Bar background: a faint top line, then a gentle fall to the skin's bar colour.
Drawing background(const std::string& file, uint32_t line, uint32_t top, uint32_t bottom) {
  return {file, 8, 64, [=](cairo_t* cr) {
            cairo_rectangle(cr, 0, 0, 8, 64);
            artwork::fillVertical(cr, 0, 49, top, bottom);
            cairo_rectangle(cr, 0, 0, 8, 0.5);
            setColour(cr, line);
            cairo_fill(cr);
          }};
}

// Checked slot (stretched over the slot): a soft panel with an accent line on top.
Drawing checkedSlot(const std::string& file, uint32_t accent, uint32_t panel, double panelAlpha) {
  return {file, 64, 49, [=](cairo_t* cr) {
            artwork::roundedRect(cr, 3, 2, 58, 45, 5);
            setColour(cr, panel, panelAlpha);
            cairo_fill(cr);
            artwork::roundedRect(cr, 16, 0, 32, 2.5, 1.25);
            setColour(cr, accent);
            cairo_fill(cr);
          }};
}

// Highlight behind the selected tab: a soft rounded panel with an accent line on top (the
// tab's title runs along its foot).
Drawing highlight(const std::string& file, uint32_t accent, uint32_t panel, double panelAlpha) {
  return {file, 56, 44, [=](cairo_t* cr) {
            artwork::roundedRect(cr, 2, 2, 52, 40, 6);
            setColour(cr, panel, panelAlpha);
            cairo_fill(cr);
            artwork::roundedRect(cr, 18, 2, 20, 2.5, 1.25);
            setColour(cr, accent);
            cairo_fill(cr);
          }};
}

std::vector<Drawing> drawings() {
  struct Page {
    const char* key;
    Glyph glyph;
    const char* caption;
  };
  const Page pages[] = {{"home", home, "首页"}, {"quote", quote, "行情"}, {"trade", trade, "交易"},
                        {"news", news, "资讯"}, {"more", more, "更多"}};
  std::vector<Drawing> all;
  for (const Page& p : pages) {
    const std::string key = p.key;
    all.push_back(captioned("qmxtab_" + key, p.glyph, p.caption, false, 0));
    all.push_back(captioned("qmxtab_" + key + "_sel", p.glyph, p.caption, true, 0));
    all.push_back(bare("qmxtabw_" + key, p.glyph, kWhiteIcon, 0));
    all.push_back(bare("qmxtabw_" + key + "_sel", p.glyph, kWhiteAccent, 0));
  }
  // Web pages may set a status number on the news page.
  for (int status = 1; status <= 3; ++status) {
    const std::string plus = "+" + std::to_string(status);
    all.push_back(captioned("qmxtab_news" + plus, news, "资讯", false, status));
    all.push_back(captioned("qmxtab_news_sel" + plus, news, "资讯", true, status));
    all.push_back(bare("qmxtabw_news" + plus, news, kWhiteIcon, status));
  }
  all.push_back(background("QMXTabBarBG", 0x4A4B4F, 0x2A2B2D, 0x202123));
  all.push_back(background("QMXTabBarBG_1", 0x464B63, 0x2B2F42, 0x232634));
  all.push_back(checkedSlot("qmx_footbarselectbg", kBlackAccent, 0xFFFFFF, 0.07));
  all.push_back(checkedSlot("qmx_footbarselectbg_1", kWhiteAccent, 0xFFFFFF, 0.08));
  all.push_back(highlight("qmxtab_hight", kBlackAccent, 0xFFFFFF, 0.07));
  all.push_back(highlight("qmxtab_hight_1", kWhiteAccent, 0xFFFFFF, 0.08));
  return all;
}

static artwork::Register registered(drawings());

}  // namespace
