/*
 * Supplies one constant CSS text that gives elements their starting display type, margins, fonts
 * and colours. Nothing is computed or stored here: the function takes no input and hands back a
 * pointer to a string literal, which lives as long as the program, so a caller must not free it or
 * write to it. The rules run from hidden and block elements through headings, lists and inline
 * text to tables and form controls, with broad rules first and the narrower ones that override
 * them after.
 */
#include "platform/ui/web/WebPageLayout.h"

namespace platform {

// The default styles of HTML elements, as browsers give them. Form controls get the look of
// plain boxes; the rest follows the usual rendering of HTML.
const char* WebPageLayout::masterStyleSheet() {
  // Everything up to the closing delimiter is CSS, so a note inside needs CSS comment syntax; a
  // C++ one would become part of the sheet. Under the CSS cascade, specificity decides first and
  // order only breaks ties: [hidden] beats the later "div" display rule, and "ul ul ul" beats "ul
  // ul", but textarea gets monospace only because its rule follows the equally specific sans-serif
  // one. Margins in em use the element's own font size: with body's 16px, an h1 is 2em = 32px and
  // its margins are 0.67 * 32 = 21.44px. Cells inherit vertical-align through tr from the row
  // group's middle.
  return R"CSS(
html { display: block; }
head, script, style, title, meta, link, base, template, noscript, area, map, param, datalist { display: none; }
[hidden] { display: none; }
body { display: block; margin: 8px; font-family: sans-serif; font-size: 16px; color: black; line-height: normal; }
address, article, aside, blockquote, center, dd, details, dialog, dir, div, dl, dt, fieldset, figcaption, figure,
footer, form, frameset, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend, listing, main, menu, nav, ol, p,
plaintext, pre, search, section, summary, ul, xmp { display: block; }
p { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin: 1em 40px; }
address { font-style: italic; }
center { text-align: center; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
ul, menu, dir { list-style-type: disc; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ol { list-style-type: decimal; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul ul, ol ul, ul ol, ol ol { margin-top: 0; margin-bottom: 0; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ol ul ul, ul ol ul, ol ol ul { list-style-type: square; }
li { display: list-item; }
dd { margin-left: 40px; }
dl { margin-top: 1em; margin-bottom: 1em; }
pre, xmp, listing, plaintext { font-family: monospace; white-space: pre; margin-top: 1em; margin-bottom: 1em; }
code, kbd, samp, tt { font-family: monospace; }
pre, code, kbd, samp, tt { font-size: 13px; }
b, strong { font-weight: bold; }
i, cite, em, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
mark { background-color: yellow; color: black; }
a:link, a:visited { color: #0000ee; text-decoration: underline; }
a[href] { color: #0000ee; text-decoration: underline; }
hr { display: block; margin: 0.5em auto; border-style: inset; border-width: 1px; color: gray; border-color: #eeeeee #999999 #999999 #eeeeee; }
table { display: table; border-collapse: separate; border-spacing: 2px; border-color: gray; box-sizing: border-box; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
img { display: inline-block; }
fieldset { margin: 0 2px; padding: 0.35em 0.75em 0.625em; border: 2px groove #c0c0c0; }
legend { padding: 0 2px; }
input, select, textarea, button { display: inline-block; font-size: 13px; font-family: sans-serif; color: black; }
input, textarea { border: 1px solid #767676; padding: 2px 3px; background-color: white; }
input[type=hidden] { display: none; }
input[type=checkbox], input[type=radio] { margin: 3px 4px 3px 4px; padding: 0; }
input[type=submit], input[type=button], input[type=reset], button, select {
  border: 1px solid #767676; padding: 2px 6px; background-color: #efefef; border-radius: 2px; }
textarea { font-family: monospace; }
)CSS";
}

}  // namespace platform
