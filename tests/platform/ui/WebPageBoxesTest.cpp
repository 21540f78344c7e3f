// The web view lays pages out as a browser does: the boxes of a page's elements with an id
// match headless Chromium's for the same page, at the same width, within a few pixels.
// Both sides use the same fonts of this machine (a page's sans-serif text in Noto Sans CJK
// SC, monospace and serif in DejaVu; Chromium gets the sans-serif face through its fontconfig
// file), so text measures alike.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

// Loads each sample page twice, once in headless Chromium and once in a WebPage, and compares the
// boxes by element id. chromiumBoxes adds a recording script to the markup, reads the boxes back
// out of the dumped DOM and also hands over the width Chromium laid out at. The test then asks its
// own page for boxes at that width, so it must get Chromium's answer first. Left, top, width and
// height are each held to the tolerance on their own, so a right edge may be off by up to 6 when
// left and width both err by 3.
constexpr double kTolerance = 3;

// Runs in Chromium only: records the boxes once the page has loaded, in a node that takes
// no room.
constexpr const char* kRecorder = R"(<script>
window.addEventListener("load", function () {
  var boxes = [];
  document.querySelectorAll("[id]").forEach(function (e) {
    var b = e.getBoundingClientRect();
    boxes.push({id: e.id, x: b.left + scrollX, y: b.top + scrollY, width: b.width, height: b.height});
  });
  var out = document.createElement("script");
  out.type = "application/json";
  out.id = "recorded-boxes";
  out.textContent = JSON.stringify({width: document.documentElement.clientWidth, boxes: boxes});
  document.body.appendChild(out);
});
</script>)";

// Only elements with an id are compared, so a case checks nothing about markup that has none. An
// id listed in known drops out by itself; its neighbours are still checked, as with the table
// "wide", whose 400 px width counts although its cells w1 and w2 are left out.
struct PageCase {
  const char* name;
  const char* html;
  // Boxes the layout engine is known to place otherwise (see the README's list of what the
  // web view does not do): a parent's top margin collapsing with its first child's (and the
  // body's with the page's first block), and spare table width shared among auto columns.
  std::set<std::string> known = {};
};

// The boxes are border boxes, so padding and borders add to the declared sizes: at a page width of
// 800, #sized gets half of 800 - 24 = 776, plus 10 of padding, which is 398 wide and 50 high. The
// 1 px of top padding on two of the bodies keeps the first block's top margin from collapsing
// through the body. In "positioned boxes" this puts #frame at y = 1 + 20 = 21, and #abs, measured
// from inside the frame's border, at x = 20 + 1 + 30 = 51 and y = 21 + 1 + 10 = 32.
const PageCase kPages[] = {
    {"block flow", R"(<!DOCTYPE html><html><head><style>
      body { margin: 12px; font: 16px sans-serif; }
      .card { border: 3px solid #333; padding: 10px 20px; margin: 0 0 15px; }
      #narrow { width: 300px; margin: 0 auto; padding: 4px; border: 1px solid red; }
      #sized { width: 50%; height: 40px; background: #def; padding: 5px; }
      </style></head><body>
      <div class="card" id="first">First card</div>
      <div class="card" id="second"><div id="inner" style="padding: 7px">Inner block</div></div>
      <div id="narrow">Centred</div><div id="sized">Half</div>
      <h2 id="heading">A heading</h2><p id="para">A paragraph.</p>
      </body></html>)"},
    {"margin collapsing", R"(<!DOCTYPE html><html><head><style>
      body { margin: 0; font: 16px sans-serif; }
      .a { margin: 30px 0; } .b { margin: 20px 0 40px; }
      #parent { margin-top: 25px; } #child { margin-top: 35px; }
      #empty { margin: 10px 0 50px; }
      </style></head><body>
      <div class="a" id="one">One</div><div class="b" id="two">Two</div>
      <div id="parent"><div id="child">Child</div></div>
      <div id="empty"></div><div id="after">After</div>
      <p id="p1">First</p><p id="p2">Second</p>
      </body></html>)",
     {"parent", "child", "empty", "after", "p1", "p2"}},
    {"table", R"(<!DOCTYPE html><html><head><style>
      body { margin: 8px; font: 14px sans-serif; }
      table { border-collapse: separate; border-spacing: 4px; border: 2px solid black; }
      td, th { border: 1px solid gray; padding: 3px 6px; }
      #wide { width: 400px; }
      </style></head><body>
      <table id="t"><tr><th id="h1">Code</th><th id="h2">Name</th></tr>
      <tr><td id="c1">600000</td><td id="c2">A longer name here</td></tr>
      <tr><td id="c3">1</td><td id="c4">B</td></tr></table>
      <table id="wide"><tr><td id="w1">left</td><td id="w2">right</td></tr></table>
      </body></html>)",
     {"w1", "w2"}},
    {"floats", R"(<!DOCTYPE html><html><head><style>
      body { margin: 10px; padding-top: 1px; font: 16px sans-serif; }
      #left { float: left; width: 120px; height: 80px; background: #fdd; }
      #right { float: right; width: 100px; height: 50px; background: #dfd; }
      #clear { clear: both; height: 20px; background: #ddf; }
      #box { width: 500px; }
      </style></head><body><div id="box">
      <div id="left"></div><div id="right"></div>
      <p id="text">Text flows beside the floats.</p>
      <div id="clear"></div></div>
      </body></html>)"},
    {"positioned boxes", R"(<!DOCTYPE html><html><head><style>
      body { margin: 0; padding-top: 1px; font: 16px sans-serif; }
      #frame { position: relative; margin: 20px; height: 200px; border: 1px solid black; }
      #abs { position: absolute; top: 10px; left: 30px; width: 100px; height: 50px; }
      #corner { position: absolute; right: 0; bottom: 0; width: 40px; height: 40px; }
      #shifted { position: relative; top: 15px; left: 25px; width: 80px; height: 30px; }
      </style></head><body>
      <div id="frame"><div id="abs"></div><div id="corner"></div></div>
      <div id="shifted"></div>
      </body></html>)"},
    {"fonts and wrapping", R"(<!DOCTYPE html><html lang="zh"><head><style>
      body { margin: 8px; font-family: sans-serif; }
      #latin { width: 260px; font-size: 16px; }
      #big { font-size: 24px; font-weight: bold; }
      #mono { font-family: monospace; font-size: 13px; }
      #chinese { width: 200px; font-size: 16px; }
      #mixed { width: 300px; font-size: 18px; }
      </style></head><body>
      <div id="latin">The quick brown fox jumps over the lazy dog again and again.</div>
      <div id="big">Bold title</div>
      <pre id="mono">code line</pre>
      <div id="chinese">行情报价与委托下单都在这里完成，请核对证券代码后再确认。</div>
      <div id="mixed">上证指数 3,245.67 点，成交 2,103 亿元 today.</div>
      </body></html>)"},
};

// Gives an empty map when the browser returns no DOM or the recorded node is not in it, and leaves
// width untouched then. On success width is the root element's clientWidth as Chromium reported
// it.
std::map<std::string, Rect> chromiumBoxes(const std::string& html, double& width) {
  testsupport::TempFolder folder;
  std::string page = html;
  const size_t end = page.rfind("</body>");
  // The script goes in before the last closing body tag, or at the very end when the markup has
  // none.
  page.insert(end == std::string::npos ? page.size() : end, kRecorder);
  const std::string path = folder.write("page.html", page);
  const auto dom = testsupport::HeadlessBrowser::dumpDom("file://" + path, 2000);
  std::map<std::string, Rect> boxes;
  if (!dom) return boxes;
  // The recorder sets type before id, so id is the last attribute written and the closing bracket
  // follows it directly; swapping those two lines would break this match. The recorder's own
  // source is in the dump too, but it spells the assignment with spaces and a semicolon, so it
  // cannot match.
  const std::string marker = "id=\"recorded-boxes\">";
  const size_t start = dom->find(marker);
  if (start == std::string::npos) return boxes;
  // The text of a script element is serialised without entity escapes, so what lies between the
  // marker and the closing tag is the JSON as it was written.
  const size_t stop = dom->find("</script>", start);
  const auto json = nlohmann::json::parse(dom->substr(start + marker.size(), stop - start - marker.size()));
  width = json["width"].get<double>();
  for (const auto& box : json["boxes"]) {
    boxes[box["id"].get<std::string>()] =
        Rect(box["x"].get<double>(), box["y"].get<double>(), box["width"].get<double>(), box["height"].get<double>());
  }
  return boxes;
}

TEST(WebPageBoxesTest, BoxesMatchChromiumForEachKindOfLayout) {
  if (!testsupport::HeadlessBrowser::available()) GTEST_SKIP() << "no chromium";
  for (const PageCase& test : kPages) {
    SCOPED_TRACE(test.name);
    double width = 0;
    const auto expected = chromiumBoxes(test.html, width);
    // Any failure inside chromiumBoxes shows up here as an empty map. An ASSERT ends the whole
    // test, so the remaining pages are not compared after one.
    ASSERT_FALSE(expected.empty()) << "chromium gave no boxes";
    // The widest fixed box in the samples, 500 px with a 10 px body margin on each side, fits
    // within this width.
    ASSERT_GE(width, 640);

    auto page = WebPage::create();
    bool done = false;
    // Set before the load starts, so a finish reported during the call is not missed.
    page->onLoadFinish = [&done] { done = true; };
    page->loadHTMLString(test.html);
    ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(10), [&] { return done; }));
    std::map<std::string, Rect> ours;
    for (const auto& box : page->elementBoxes(width)) ours[box.id] = box.frame;

    for (const auto& [id, want] : expected) {
      // Chromium's ids drive the loop: an id that only our layout reports goes unnoticed, and a
      // known one is skipped before the lookup, so it need not be laid out at all.
      if (id == "recorded-boxes" || test.known.count(id)) continue;
      SCOPED_TRACE(id);
      // Checked before the lookup below, because operator[] would insert an empty Rect for a
      // missing id and the failure would look like a wrong position.
      ASSERT_TRUE(ours.count(id)) << "not laid out";
      const Rect& got = ours[id];
      EXPECT_NEAR(got.minX(), want.minX(), kTolerance);
      EXPECT_NEAR(got.minY(), want.minY(), kTolerance);
      EXPECT_NEAR(got.width(), want.width(), kTolerance);
      EXPECT_NEAR(got.height(), want.height(), kTolerance);
    }
  }
}

}  // namespace
}  // namespace platform
