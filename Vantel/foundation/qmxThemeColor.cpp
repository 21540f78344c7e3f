/*
 * Turns setting keys into colours for the skin in force. The plain accessors each hand one
 * ThemeKey entry to qmxColorFontManager through themed(). The title and toolbar backgrounds try an
 * image first and fall back to the table, and the two trend backgrounds try a key of their own
 * before that. Some colours have no default and come back as optionals, which the caller has to
 * check. No state is kept here: a value is looked up again on each call.
 */
#include "Vantel/foundation/qmxThemeColor.h"

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxTechSetting.h"
#include "Vantel/foundation/qmxColorFontManager.h"
#include "platform/ui/Environment.h"

namespace {

// key is the name looked up; black and white are the R,G,B texts handed over with it for the two
// skins. Entries are filled by position, so exchanging the last two strings still compiles and
// swaps the skins' colours.
struct ThemeKey {
  std::string_view key;
  std::string_view black;
  std::string_view white;
};

platform::Color themed(const ThemeKey& k) { return qmxColorFontManager::qmxColorWithKey(k.key, k.black, k.white); }

// The colour of the key's non-empty RGB string, or nothing.
std::optional<platform::Color> optionalColor(std::string_view key) {
  // The type is tested before asString() is dereferenced. A value of another type and an empty
  // string both give nothing, so a caller can tell a colour that is not set from one that is.
  const platform::Value v = qmxColorFontManager::qmxValueForKey(key);
  if (v.isString() && !v.asString()->empty()) return colorWithQmxRGBStr(*v.asString());
  return std::nullopt;
}

// A colour that tiles the named image of the skin in force, when the bundle has it.
std::optional<platform::Color> imagePattern(std::string_view name) {
  if (auto image = imageQmxNamed(name)) return platform::Color::pattern(std::move(image));
  return std::nullopt;
}

// These four share one pair, yet each has its own key, so one area can be recoloured without the
// others. Renaming a constant changes nothing outside this file, while altering its string changes
// which setting is read.
constexpr ThemeKey k_qmxThemeBackgroundColor{"qmxBackgroundColor", "48,48,48", "249,249,249"};
constexpr ThemeKey k_qmxThemeBackgroundColorHQ{"qmxBackgroundColorHQ", "48,48,48", "249,249,249"};
constexpr ThemeKey k_qmxThemeBackgroundColorJY{"qmxBackgroundColorJY", "48,48,48", "249,249,249"};
constexpr ThemeKey k_qmxThemeBackgroundColorZX{"qmxBackgroundColorZX", "48,48,48", "249,249,249"};
// White in both columns. Together with the black of k_qmxThemeTextColorEditor this makes the
// editor's values black on white for either skin.
constexpr ThemeKey k_qmxThemeBackgroundColorEditor{"qmxBackgroundColorEdit", "255,255,255", "255,255,255"};
constexpr ThemeKey k_qmxThemeBackgroundColorTableJY{"qmxViewBGColorTableJY", "14,16,20", "249,249,249"};
constexpr ThemeKey k_qmxThemeBackgroundColorHQBlock{"qmxViewBGColorHQBlock", "48,48,48", "249,249,249"};
// The Sel entry is the lighter one in both columns: 60 against 41 and 245 against 241.
constexpr ThemeKey k_qmxThemeBackgroundColorSection{"qmxViewBGColorSection", "41,41,41", "241,241,241"};
constexpr ThemeKey k_qmxThemeBackgroundColorSectionSel{"qmxViewBGColorSectionSel", "60,60,60", "245,245,245"};
constexpr ThemeKey k_qmxThemeTextColorForSection{"qmxTextColorSection", "220,220,220", "41,41,41"};
// The black value equals that of the plain section text, so there only the background marks a
// selection; in the white column the text changes too.
constexpr ThemeKey k_qmxThemeTextColorForSectionSel{"qmxTextColorSectionSel", "220,220,220", "0,140,220"};
constexpr ThemeKey k_qmxThemeTextColorNormal{"qmxTextColorNormal", "255,255,255", "0,0,0"};
constexpr ThemeKey k_qmxThemeTextColorLabel{"qmxTextColorLabel", "255,255,255", "34,34,34"};
// Runs opposite to the text entries around it: dark in the black column, light in the white one.
constexpr ThemeKey k_qmxThemeTextColorReportTitle{"qmxTextColorReportTitle", "34,34,34", "255,255,255"};
constexpr ThemeKey k_qmxThemeTextColorButton{"qmxTextColorButton", "255,255,255", "81,81,81"};
constexpr ThemeKey k_qmxThemeTextColorButtonSel{"qmxTextColorButtonSel", "56,117,197", "0,0,0"};
constexpr ThemeKey k_qmxThemeTextColorEditor{"qmxTextColorEditor", "0,0,0", "0,0,0"};
constexpr ThemeKey k_qmxThemeTextColorTag{"qmxTextColorTag", "255,255,255", "81,81,81"};
constexpr ThemeKey k_qmxThemeTextColorTagSel{"qmxTextColorTagSel", "255,255,255", "81,81,81"};
constexpr ThemeKey k_qmxThemeBorderColor{"qmxBorderColor", "48,48,48", "232,232,232"};
constexpr ThemeKey k_qmxThemeBorderColorLabel{"qmxBorderColorLabel", "48,48,48", "232,232,232"};
constexpr ThemeKey k_qmxThemeBorderColorEditor{"qmxBorderColorEditor", "48,48,48", "232,232,232"};
constexpr ThemeKey k_qmxThemeBorderColorGrid{"qmxBorderColorGrid", "43,43,43", "204,204,204"};
constexpr ThemeKey k_qmxThemeBackgroundColorTagView{"qmxViewBGColorTag", "34,35,36", "46,52,67"};
constexpr ThemeKey k_qmxThemeHQHideGridColor{"qmxHQHideGridColor", "96,96,96", "220,220,220"};
constexpr ThemeKey k_qmxThemeHQGridColor{"qmxHQGridColor", "43,43,43", "220,220,220"};
constexpr ThemeKey k_qmxThemeHQBalanceColor{"qmxHQBalanceColor", "255,255,255", "0,0,0"};
constexpr ThemeKey k_qmxThemeHQUpColor{"qmxHQUpColor", "255,0,0", "255,54,49"};
constexpr ThemeKey k_qmxThemeHQDownColor{"qmxHQDownColor", "0,255,0", "75,179,40"};
// The white values repeat those of the up and down entries above; only the black ones differ, with
// 0,228,255 for down in place of green.
constexpr ThemeKey k_qmxThemeHQKLineUpColor{"qmxHQKLineUpColor", "255,60,60", "255,54,49"};
constexpr ThemeKey k_qmxThemeHQKLineDownColor{"qmxHQKLineDownColor", "0,228,255", "75,179,40"};
constexpr ThemeKey k_qmxThemeHQCursorColor{"qmxHQCursorColor", "255,255,255", "85,85,85"};
constexpr ThemeKey k_qmxThemeHQFixTextColor{"qmxHQFixTextColor", "204,204,204", "85,85,85"};
constexpr ThemeKey k_qmxThemeHQAxisTextColor{"qmxHQAxisTextColor", "255,255,0", "85,85,85"};
constexpr ThemeKey k_qmxThemeHQTipBackColor{"qmxHQTipBackColor", "0,0,0", "241,241,241"};
constexpr ThemeKey k_qmxThemeHQTitleBackColor{"qmxHQTitleBackColor", "41,41,41", "241,241,241"};
constexpr ThemeKey k_qmxThemeHQTableSelectColor{"qmxTableSelectColor", "56,56,56", "215,215,215"};
// Cursor background and text belong together: 255,255,0 on 48,48,48 in the black column, white on
// 35,120,220 in the white one. Changing one alone can cost the contrast.
constexpr ThemeKey k_qmxThemeHQCursorBackColor{"qmxHQCursorBackColor", "48,48,48", "35,120,220"};
constexpr ThemeKey k_qmxThemeHQCursorTextColor{"qmxHQCursorTextColor", "255,255,0", "255,255,255"};
// In both report pairs the Ex entry is a little darker than its partner: 44 against 48 and 249
// against 255 here, 46 against 48 and 249 against 255 for JY.
constexpr ThemeKey k_qmxThemeHQReportCellColor{"qmxHQReportCellColor", "48,48,48", "255,255,255"};
constexpr ThemeKey k_qmxThemeHQReportCellColorEx{"qmxHQReportCellColorEx", "44,44,44", "249,249,249"};
constexpr ThemeKey k_qmxThemeJYReportCellColor{"qmxJYReportCellColor", "48,48,48", "255,255,255"};
constexpr ThemeKey k_qmxThemeJYReportCellColorEx{"qmxJYReportCellColorEx", "46,46,46", "249,249,249"};
constexpr ThemeKey k_qmxThemeJYGridColor{"qmxJYGridColor", "43,43,43", "220,220,220"};
constexpr ThemeKey k_qmxThemeJYToolbarBgColor{"qmxJYToolbarBgColor", "58,58,58", "157,157,157"};
constexpr ThemeKey k_qmxThemeJYTitleBackColor{"qmxJYTitleBackColor", "41,41,41", "220,220,220"};
constexpr ThemeKey k_qmxJYTableSelectColor{"qmxJYTableSelectColor", "56,56,56", "215,215,215"};
// This entry and the next hold the same pair under different keys. They are used only when the
// matching background image is not found.
constexpr ThemeKey kTitle{"qmxBackgroundColorTitle", "34,35,36", "35,38,52"};
constexpr ThemeKey kToolBar{"qmxViewBGColorToolbar", "34,35,36", "35,38,52"};

}  // namespace

// These are functions and not constants, so each call asks the manager again. A Color that a
// caller has stored is not renewed from here; after a change of skin it has to be fetched again.
platform::Color qmxThemeBackgroundColor() { return themed(k_qmxThemeBackgroundColor); }
platform::Color qmxThemeBackgroundColorHQ() { return themed(k_qmxThemeBackgroundColorHQ); }
platform::Color qmxThemeBackgroundColorJY() { return themed(k_qmxThemeBackgroundColorJY); }
platform::Color qmxThemeBackgroundColorZX() { return themed(k_qmxThemeBackgroundColorZX); }
platform::Color qmxThemeBackgroundColorEditor() { return themed(k_qmxThemeBackgroundColorEditor); }
platform::Color qmxThemeBackgroundColorTableJY() { return themed(k_qmxThemeBackgroundColorTableJY); }
platform::Color qmxThemeBackgroundColorHQBlock() { return themed(k_qmxThemeBackgroundColorHQBlock); }
platform::Color qmxThemeBackgroundColorSection() { return themed(k_qmxThemeBackgroundColorSection); }
platform::Color qmxThemeBackgroundColorSectionSel() { return themed(k_qmxThemeBackgroundColorSectionSel); }
platform::Color qmxThemeTextColorForSection() { return themed(k_qmxThemeTextColorForSection); }
platform::Color qmxThemeTextColorForSectionSel() { return themed(k_qmxThemeTextColorForSectionSel); }
platform::Color qmxThemeTextColorNormal() { return themed(k_qmxThemeTextColorNormal); }
platform::Color qmxThemeTextColorLabel() { return themed(k_qmxThemeTextColorLabel); }
platform::Color qmxThemeTextColorReportTitle() { return themed(k_qmxThemeTextColorReportTitle); }
platform::Color qmxThemeTextColorButton() { return themed(k_qmxThemeTextColorButton); }
platform::Color qmxThemeTextColorButtonSel() { return themed(k_qmxThemeTextColorButtonSel); }
platform::Color qmxThemeTextColorEditor() { return themed(k_qmxThemeTextColorEditor); }
platform::Color qmxThemeTextColorTag() { return themed(k_qmxThemeTextColorTag); }
platform::Color qmxThemeTextColorTagSel() { return themed(k_qmxThemeTextColorTagSel); }
platform::Color qmxThemeBorderColor() { return themed(k_qmxThemeBorderColor); }
platform::Color qmxThemeBorderColorLabel() { return themed(k_qmxThemeBorderColorLabel); }
platform::Color qmxThemeBorderColorEditor() { return themed(k_qmxThemeBorderColorEditor); }
platform::Color qmxThemeBorderColorGrid() { return themed(k_qmxThemeBorderColorGrid); }
platform::Color qmxThemeBackgroundColorTagView() { return themed(k_qmxThemeBackgroundColorTagView); }
platform::Color qmxThemeHQHideGridColor() { return themed(k_qmxThemeHQHideGridColor); }
platform::Color qmxThemeHQGridColor() { return themed(k_qmxThemeHQGridColor); }
platform::Color qmxThemeHQBalanceColor() { return themed(k_qmxThemeHQBalanceColor); }
platform::Color qmxThemeHQUpColor() { return themed(k_qmxThemeHQUpColor); }
platform::Color qmxThemeHQDownColor() { return themed(k_qmxThemeHQDownColor); }
platform::Color qmxThemeHQKLineUpColor() { return themed(k_qmxThemeHQKLineUpColor); }
platform::Color qmxThemeHQKLineDownColor() { return themed(k_qmxThemeHQKLineDownColor); }
platform::Color qmxThemeHQCursorColor() { return themed(k_qmxThemeHQCursorColor); }
platform::Color qmxThemeHQFixTextColor() { return themed(k_qmxThemeHQFixTextColor); }
platform::Color qmxThemeHQAxisTextColor() { return themed(k_qmxThemeHQAxisTextColor); }
platform::Color qmxThemeHQTipBackColor() { return themed(k_qmxThemeHQTipBackColor); }
platform::Color qmxThemeHQTitleBackColor() { return themed(k_qmxThemeHQTitleBackColor); }
platform::Color qmxThemeHQTableSelectColor() { return themed(k_qmxThemeHQTableSelectColor); }
platform::Color qmxThemeHQCursorBackColor() { return themed(k_qmxThemeHQCursorBackColor); }
platform::Color qmxThemeHQCursorTextColor() { return themed(k_qmxThemeHQCursorTextColor); }
platform::Color qmxThemeHQReportCellColor() { return themed(k_qmxThemeHQReportCellColor); }
platform::Color qmxThemeHQReportCellColorEx() { return themed(k_qmxThemeHQReportCellColorEx); }
platform::Color qmxThemeJYReportCellColor() { return themed(k_qmxThemeJYReportCellColor); }
platform::Color qmxThemeJYReportCellColorEx() { return themed(k_qmxThemeJYReportCellColorEx); }
platform::Color qmxThemeJYGridColor() { return themed(k_qmxThemeJYGridColor); }
platform::Color qmxThemeJYToolbarBgColor() { return themed(k_qmxThemeJYToolbarBgColor); }
platform::Color qmxThemeJYTitleBackColor() { return themed(k_qmxThemeJYTitleBackColor); }
platform::Color qmxJYTableSelectColor() { return themed(k_qmxJYTableSelectColor); }

// The system version alone picks the file name. If that image is missing the result is the table's
// colour; the image for the other versions is not tried.
platform::Color qmxThemeBackgroundColorTitle() {
  const bool current = platform::Environment::current().systemMajorVersion() >= 7;
  if (auto pattern = imagePattern(current ? "QMXnavbarbg.png" : "QMXnavbarbg_Old@2x.png")) return *pattern;
  return themed(kTitle);
}

// One image serves all system versions here. As with the title, the result may be a tiled pattern,
// so a caller cannot count on a plain colour with R, G and B parts.
platform::Color qmxThemeBackgroundColorToolBar() {
  if (auto pattern = imagePattern("QMXTabBarBG.png")) return *pattern;
  return themed(kToolBar);
}

// A colour set under this key wins even over the title image. Without one the result is the
// ordinary title background, image included.
platform::Color qmxThemeBackgroundColorTitleTrend() {
  if (auto c = optionalColor("qmxViewBGColorTitle_Trend")) return *c;
  return qmxThemeBackgroundColorTitle();
}

// Tries its own key, then the title's trend key, the title image and last kTitle. The toolbar's
// image and kToolBar play no part.
platform::Color qmxThemeBackgroundColorToolBarTrend() {
  if (auto c = optionalColor("qmxViewBGColorToolbarTrend")) return *c;
  return qmxThemeBackgroundColorTitleTrend();
}

// No default stands behind these six. An unset key comes back as nullopt, and the caller decides
// what to draw instead.
std::optional<platform::Color> qmxThemeHQTitleUpColor() { return optionalColor("qmxHQTitleUpColor"); }
std::optional<platform::Color> qmxThemeHQTitleDownColor() { return optionalColor("qmxHQTItleDownColor"); }
std::optional<platform::Color> qmxThemeHQFixYAxiColor() { return optionalColor("qmxHQFixYAxiColor"); }
std::optional<platform::Color> qmxThemeTrendLineColor() { return optionalColor("qmxTrendLineColor"); }
std::optional<platform::Color> qmxThemeTrendGradientColor() { return optionalColor("qmxTrendGradientColor"); }
std::optional<platform::Color> qmxThemeTrendGradientColorEx() { return optionalColor("qmxTrendGradientColorEx"); }

// Gives the R,G,B text and not a Color. A text from the settings is returned as it stands, without
// a check that it holds three numbers.
std::string qmxThemeGridColorString() {
  const platform::Value v = qmxColorFontManager::qmxValueForKey("qmxGridColor");
  if (v.isString() && !v.asString()->empty()) return *v.asString();
  // This pair is not in the table above, so the skin has to be asked for here.
  return qmxColorFontManager::isWhiteSkin() ? "242,242,242" : "43,43,43";
}

// A list in the settings replaces the whole set: two entries give two colours, with nothing added
// from qmxTechSetting. The order is kept, so an entry's place in the list is its place in the
// result. A value that is empty or no list gives the colours of qmxTechSetting.
std::vector<platform::Color> qmxThemeHQParamColors() {
  const platform::Value v = qmxColorFontManager::qmxValueForKey("qmxHQParamsColors");
  if (const platform::Array* list = v.asArray(); list && !list->empty()) {
    std::vector<platform::Color> colors;
    for (const platform::Value& item : *list) colors.push_back(colorWithQmxRGBStr(&item));
    return colors;
  }
  return qmxTechSetting::getInstance()->ayParamColors();
}

std::optional<std::string> qmxStringWithThemeSubFix(const platform::Color& color, std::string_view name) {
  (void)color;
  (void)name;
  return std::nullopt;
}
