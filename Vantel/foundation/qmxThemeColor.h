#pragma once
// Theme colours: one function per theme key, giving the colour of that key for the skin in
// force (qmxColorFontManager), read anew at every call. Most fall back to a built-in
// default of each skin when the table lacks the key or holds an empty text there; the
// optional ones give nothing then, and the caller draws with a colour of its own. Key
// texts are the tables' own: several say ViewBGColor where the function says Background,
// "qmxHQTItleDownColor" has a capital I, and "qmxTableSelectColor" has no HQ.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"

// Colours with a default for each skin (black default / white default).
platform::Color qmxThemeBackgroundColor();  // "qmxBackgroundColor" 48,48,48 / 249,249,249
platform::Color qmxThemeBackgroundColorHQ();  // "qmxBackgroundColorHQ" 48,48,48 / 249,249,249
platform::Color qmxThemeBackgroundColorJY();  // "qmxBackgroundColorJY" 48,48,48 / 249,249,249
platform::Color qmxThemeBackgroundColorZX();  // "qmxBackgroundColorZX" 48,48,48 / 249,249,249
platform::Color qmxThemeBackgroundColorEditor();  // "qmxBackgroundColorEdit" 255,255,255 / 255,255,255
platform::Color qmxThemeBackgroundColorTableJY();  // "qmxViewBGColorTableJY" 14,16,20 / 249,249,249
platform::Color qmxThemeBackgroundColorHQBlock();  // "qmxViewBGColorHQBlock" 48,48,48 / 249,249,249
platform::Color qmxThemeBackgroundColorSection();  // "qmxViewBGColorSection" 41,41,41 / 241,241,241
platform::Color qmxThemeBackgroundColorSectionSel();  // "qmxViewBGColorSectionSel" 60,60,60 / 245,245,245
platform::Color qmxThemeTextColorForSection();  // "qmxTextColorSection" 220,220,220 / 41,41,41
platform::Color qmxThemeTextColorForSectionSel();  // "qmxTextColorSectionSel" 220,220,220 / 0,140,220
platform::Color qmxThemeTextColorNormal();  // "qmxTextColorNormal" 255,255,255 / 0,0,0
platform::Color qmxThemeTextColorLabel();  // "qmxTextColorLabel" 255,255,255 / 34,34,34
platform::Color qmxThemeTextColorReportTitle();  // "qmxTextColorReportTitle" 34,34,34 / 255,255,255
platform::Color qmxThemeTextColorButton();  // "qmxTextColorButton" 255,255,255 / 81,81,81
platform::Color qmxThemeTextColorButtonSel();  // "qmxTextColorButtonSel" 56,117,197 / 0,0,0
platform::Color qmxThemeTextColorEditor();  // "qmxTextColorEditor" 0,0,0 / 0,0,0
platform::Color qmxThemeTextColorTag();  // "qmxTextColorTag" 255,255,255 / 81,81,81
platform::Color qmxThemeTextColorTagSel();  // "qmxTextColorTagSel" 255,255,255 / 81,81,81
platform::Color qmxThemeBorderColor();  // "qmxBorderColor" 48,48,48 / 232,232,232
platform::Color qmxThemeBorderColorLabel();  // "qmxBorderColorLabel" 48,48,48 / 232,232,232
platform::Color qmxThemeBorderColorEditor();  // "qmxBorderColorEditor" 48,48,48 / 232,232,232
platform::Color qmxThemeBorderColorGrid();  // "qmxBorderColorGrid" 43,43,43 / 204,204,204
platform::Color qmxThemeBackgroundColorTagView();  // "qmxViewBGColorTag" 34,35,36 / 46,52,67
platform::Color qmxThemeHQHideGridColor();  // "qmxHQHideGridColor" 96,96,96 / 220,220,220
platform::Color qmxThemeHQGridColor();  // "qmxHQGridColor" 43,43,43 / 220,220,220
platform::Color qmxThemeHQBalanceColor();  // "qmxHQBalanceColor" 255,255,255 / 0,0,0
platform::Color qmxThemeHQUpColor();  // "qmxHQUpColor" 255,0,0 / 255,54,49
platform::Color qmxThemeHQDownColor();  // "qmxHQDownColor" 0,255,0 / 75,179,40
platform::Color qmxThemeHQKLineUpColor();  // "qmxHQKLineUpColor" 255,60,60 / 255,54,49
platform::Color qmxThemeHQKLineDownColor();  // "qmxHQKLineDownColor" 0,228,255 / 75,179,40
platform::Color qmxThemeHQCursorColor();  // "qmxHQCursorColor" 255,255,255 / 85,85,85
platform::Color qmxThemeHQFixTextColor();  // "qmxHQFixTextColor" 204,204,204 / 85,85,85
platform::Color qmxThemeHQAxisTextColor();  // "qmxHQAxisTextColor" 255,255,0 / 85,85,85
platform::Color qmxThemeHQTipBackColor();  // "qmxHQTipBackColor" 0,0,0 / 241,241,241
platform::Color qmxThemeHQTitleBackColor();  // "qmxHQTitleBackColor" 41,41,41 / 241,241,241
platform::Color qmxThemeHQTableSelectColor();  // "qmxTableSelectColor" 56,56,56 / 215,215,215
platform::Color qmxThemeHQCursorBackColor();  // "qmxHQCursorBackColor" 48,48,48 / 35,120,220
platform::Color qmxThemeHQCursorTextColor();  // "qmxHQCursorTextColor" 255,255,0 / 255,255,255
platform::Color qmxThemeHQReportCellColor();  // "qmxHQReportCellColor" 48,48,48 / 255,255,255
platform::Color qmxThemeHQReportCellColorEx();  // "qmxHQReportCellColorEx" 44,44,44 / 249,249,249
platform::Color qmxThemeJYReportCellColor();  // "qmxJYReportCellColor" 48,48,48 / 255,255,255
platform::Color qmxThemeJYReportCellColorEx();  // "qmxJYReportCellColorEx" 46,46,46 / 249,249,249
platform::Color qmxThemeJYGridColor();  // "qmxJYGridColor" 43,43,43 / 220,220,220
platform::Color qmxThemeJYToolbarBgColor();  // "qmxJYToolbarBgColor" 58,58,58 / 157,157,157
platform::Color qmxThemeJYTitleBackColor();  // "qmxJYTitleBackColor" 41,41,41 / 220,220,220
platform::Color qmxJYTableSelectColor();  // "qmxJYTableSelectColor" 56,56,56 / 215,215,215

// The title bar: the tiled image "QMXnavbarbg.png" (systems before 7: "QMXnavbarbg_Old@2x.png")
// when the bundle has it, else "qmxBackgroundColorTitle" 34,35,36 / 35,38,52.
platform::Color qmxThemeBackgroundColorTitle();
// The tool bar: the tiled image "QMXTabBarBG.png" when the bundle has it, else
// "qmxViewBGColorToolbar" 34,35,36 / 35,38,52.
platform::Color qmxThemeBackgroundColorToolBar();
// "qmxViewBGColorTitle_Trend" when set, else qmxThemeBackgroundColorTitle.
platform::Color qmxThemeBackgroundColorTitleTrend();
// "qmxViewBGColorToolbarTrend" when set, else qmxThemeBackgroundColorTitleTrend.
platform::Color qmxThemeBackgroundColorToolBarTrend();

// Optional colours: nothing when the key has no value.
std::optional<platform::Color> qmxThemeHQTitleUpColor();  // "qmxHQTitleUpColor"
std::optional<platform::Color> qmxThemeHQTitleDownColor();  // "qmxHQTItleDownColor"
std::optional<platform::Color> qmxThemeHQFixYAxiColor();  // "qmxHQFixYAxiColor"
std::optional<platform::Color> qmxThemeTrendLineColor();  // "qmxTrendLineColor"
std::optional<platform::Color> qmxThemeTrendGradientColor();  // "qmxTrendGradientColor"
std::optional<platform::Color> qmxThemeTrendGradientColorEx();  // "qmxTrendGradientColorEx"

// The RGB string of "qmxGridColor" itself, else "43,43,43" / "242,242,242"; callers put it
// into the property strings of tables and forms.
std::string qmxThemeGridColorString();
// The colours of the RGB strings listed under "qmxHQParamsColors", in order; without any,
// the indicator line colours of the chart settings.
std::vector<platform::Color> qmxThemeHQParamColors();

// The colour extension's themed-name hook: answers nothing.
std::optional<std::string> qmxStringWithThemeSubFix(const platform::Color& color, std::string_view name);
