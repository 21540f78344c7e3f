#pragma once
// What the three quote-grid panes share when they draw: the report font, the image-mode
// test and the part of a pane that is on show.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform {
class Context;
class View;
}

namespace qmxgridpane {

// The font named by g_nsFontName at the chart settings' report text size plus `adjust`,
// or at g_fDefaultFontSize when that sum is not above 0.
platform::Font reportFont(double adjust = 0);

// The background flag "0". Panes copy it rather than assign the literal, which GCC 12's
// optimiser reports as an overlapping copy (-Wrestrict) that cannot happen.
inline const std::string kFlagOff = "0";

// Image mode: the host asked for image backgrounds (g_nUsePNGInTableGrid) and the pane's
// background flag (a decimal text) reads 0.
bool imageMode(std::string_view backgroundFlag);
// The integer value of a pane's background flag.
int32_t flagValue(std::string_view backgroundFlag);

// The part of the view's bounds left visible by the ancestors that clip their content
// (the scroll views of a grid), in the view's coordinates; the whole bounds when nothing
// clips. Panes draw only the rows that meet it, so a long window costs what the screen
// shows.
platform::Rect visibleBounds(const platform::View& view);

// The first and one past the last of `count` bands of height h that meet [top, bottom).
std::pair<int64_t, int64_t> bandsIn(double top, double bottom, double h, int64_t count);

// The row backgrounds of a body pane within `shown`: in image mode the content image over
// rows + 1 bands when it loads, else rows in the even and odd cell colours of a quote
// grid (gridType 0) or a trading grid, each edged in its own colour `edge` points wide.
void drawRowBands(platform::Context& context, const platform::Rect& shown, double rowHeight, double width,
                  int64_t rows, std::string_view backgroundFlag, int32_t gridType, double edge);

}  // namespace qmxgridpane
