// The first-launch guide: five pages (a 480-point and a 568-point tall set), the start
// button and the check box of the last page. The pages are light: the guide lays its page
// dots over them in grey, the current one in black, and those must show wherever the
// dots fall on a phone or a tablet.

#include <cmath>
#include <string>

#include "tools/artwork/Artwork.h"

namespace {

constexpr uint32_t kPaper = 0xF5F7FB;
constexpr uint32_t kMist = 0xEEF1F6;
constexpr uint32_t kInk = 0x1E2233;     // the white skin's bar colour, deepened
constexpr uint32_t kSoftInk = 0x4F5566;
constexpr uint32_t kBlue = 0x0079C2;    // the selection blue of the white skin, a shade deeper
constexpr uint32_t kRise = 0xD7372F;
constexpr uint32_t kFall = 0x23963D;
constexpr uint32_t kWhite = 0xFFFFFF;

void background(cairo_t* cr, double w, double h) {
  cairo_rectangle(cr, 0, 0, w, h);
  artwork::fillVertical(cr, 0, h, kPaper, kMist);
  // Faint grid, as on a quote chart.
  artwork::setColour(cr, kInk, 0.04);
  cairo_set_line_width(cr, 1);
  for (double y = 40; y < h; y += 40) {
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, w, y);
  }
  cairo_stroke(cr);
}

// The page's emblem inside a circle centred on (cx, cy).
void emblem(cairo_t* cr, int step, double cx, double cy) {
  artwork::setColour(cr, kBlue, 0.12);
  cairo_arc(cr, cx, cy, 78, 0, 2 * M_PI);
  cairo_fill(cr);
  artwork::setColour(cr, kBlue);
  cairo_set_line_width(cr, 3);
  cairo_arc(cr, cx, cy, 78, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  switch (step) {
    case 1: {  // quotes: a rising line
      artwork::setColour(cr, kRise);
      cairo_set_line_width(cr, 5);
      const double pts[][2] = {{-48, 26}, {-22, 4}, {-2, 16}, {22, -14}, {46, -30}};
      cairo_move_to(cr, cx + pts[0][0], cy + pts[0][1]);
      for (const auto& p : pts) cairo_line_to(cr, cx + p[0], cy + p[1]);
      cairo_stroke(cr);
      break;
    }
    case 2: {  // candles
      const double xs[] = {-36, -12, 12, 36};
      const double tops[] = {-10, -26, 0, -34};
      for (int i = 0; i < 4; ++i) {
        artwork::setColour(cr, i % 2 ? kFall : kRise);
        cairo_rectangle(cr, cx + xs[i] - 7, cy + tops[i], 14, 34 - tops[i] / 2);
        cairo_fill(cr);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, cx + xs[i], cy + tops[i] - 10);
        cairo_line_to(cr, cx + xs[i], cy + 44 - tops[i] / 2);
        cairo_stroke(cr);
      }
      break;
    }
    case 3: {  // trading: two arrows
      artwork::setColour(cr, kRise);
      cairo_move_to(cr, cx - 20, cy + 36);
      cairo_line_to(cr, cx - 20, cy - 22);
      cairo_line_to(cr, cx - 38, cy - 22);
      cairo_line_to(cr, cx - 14, cy - 46);
      cairo_line_to(cr, cx + 10, cy - 22);
      cairo_line_to(cr, cx - 8, cy - 22);
      cairo_line_to(cr, cx - 8, cy + 36);
      cairo_close_path(cr);
      cairo_fill(cr);
      artwork::setColour(cr, kFall);
      cairo_move_to(cr, cx + 20, cy - 36);
      cairo_line_to(cr, cx + 20, cy + 22);
      cairo_line_to(cr, cx + 38, cy + 22);
      cairo_line_to(cr, cx + 14, cy + 46);
      cairo_line_to(cr, cx - 10, cy + 22);
      cairo_line_to(cr, cx + 8, cy + 22);
      cairo_line_to(cr, cx + 8, cy - 36);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    }
    case 4: {  // news: a sheet with lines
      artwork::setColour(cr, kWhite);
      artwork::roundedRect(cr, cx - 34, cy - 42, 68, 84, 6);
      cairo_fill_preserve(cr);
      artwork::setColour(cr, kBlue, 0.35);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      artwork::setColour(cr, kBlue);
      cairo_set_line_width(cr, 5);
      for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, cx - 22, cy - 24 + i * 16);
        cairo_line_to(cr, cx + (i == 3 ? 4 : 22), cy - 24 + i * 16);
      }
      cairo_stroke(cr);
      break;
    }
    default: {  // start: a check mark
      artwork::setColour(cr, kBlue);
      cairo_set_line_width(cr, 12);
      cairo_move_to(cr, cx - 36, cy + 2);
      cairo_line_to(cr, cx - 10, cy + 28);
      cairo_line_to(cr, cx + 38, cy - 26);
      cairo_stroke(cr);
      break;
    }
  }
}

const char* const kTitles[] = {"", "Quotes", "Charts", "Trading", "News", "Ready"};
const char* const kLines[] = {"", "Prices as they move", "Every period at a glance", "Orders in two taps",
                              "The market's news first", "Tap below to begin"};

void leftText(cairo_t* cr, const std::string& text, double x, double cy, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, x - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void page(cairo_t* cr, int step, double w, double h) {
  background(cr, w, h);
  const double cy = h * 0.32;
  emblem(cr, step, w / 2, cy);
  artwork::setColour(cr, kInk);
  artwork::centredText(cr, kTitles[step], w / 2, cy + 122, 28, true);
  artwork::setColour(cr, kSoftInk);
  artwork::centredText(cr, kLines[step], w / 2, cy + 156, 15, false);
  if (step == 5) {
    // Beside the check box the guide places at (80, 355) on a page 20 points shorter than
    // the screen.
    const double scale = h / (h - 20);
    artwork::setColour(cr, kInk);
    leftText(cr, "Show tips on the home page", 102, 362.5 * scale, 13);
  }
}

artwork::Drawing pageDrawing(int step, bool tall) {
  const double h = tall ? 568 : 480;
  std::string name = "qmxStart_step" + std::to_string(step) + (tall ? "-568h" : "");
  return {name, 320, h, [step, h](cairo_t* cr) { page(cr, step, 320, h); }};
}

std::vector<artwork::Drawing> drawings() {
  std::vector<artwork::Drawing> all;
  for (bool tall : {false, true})
    for (int step = 1; step <= 5; ++step) all.push_back(pageDrawing(step, tall));
  // The lower 20 points stay clear for the page indicator the guide lays over the button.
  all.push_back({"qmxStartBtn_nor", 200, 64, [](cairo_t* cr) {
                   artwork::roundedRect(cr, 1, 1, 198, 42, 21);
                   artwork::fillVertical(cr, 1, 43, 0x0B7DC4, 0x006AAE);
                   artwork::setColour(cr, kWhite);
                   artwork::centredText(cr, "Start", 100, 22, 18, true);
                 }});
  all.push_back({"checkBox_blankCheck", 15, 15, [](cairo_t* cr) {
                   artwork::roundedRect(cr, 1, 1, 13, 13, 2.5);
                   artwork::setColour(cr, kWhite, 0.9);
                   cairo_fill_preserve(cr);
                   artwork::setColour(cr, 0x767B88);
                   cairo_set_line_width(cr, 1);
                   cairo_stroke(cr);
                 }});
  all.push_back({"checkBox_selectCheck", 15, 15, [](cairo_t* cr) {
                   artwork::roundedRect(cr, 1, 1, 13, 13, 2.5);
                   artwork::setColour(cr, kBlue);
                   cairo_fill(cr);
                   artwork::setColour(cr, kWhite);
                   cairo_set_line_width(cr, 2);
                   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                   cairo_move_to(cr, 4, 7.5);
                   cairo_line_to(cr, 6.5, 10);
                   cairo_line_to(cr, 11, 4.5);
                   cairo_stroke(cr);
                 }});
  return all;
}

static artwork::Register guideDrawings(drawings());

}  // namespace
