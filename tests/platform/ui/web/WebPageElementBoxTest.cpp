// What scripts read of element boxes (offset*, client*, scroll*, getBoundingClientRect):
// the laid-out boxes, laid out again when the page changed, zeros for what is not laid out,
// and a page that lays itself out in a loop still ends by its script time limit.

#include "platform/ui/web/WebPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/web/WebPageLayout.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

constexpr double kWidth = 400;

class WebPageElementBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    page_ = WebPage::create();
    page_->onLoadFinish = [this] { ++finished_; };
    page_->onConsoleMessage = [this](const std::string& m) { console_.push_back(m); };
  }

  void loadHtml(const std::string& html) {
    const int before = finished_;
    page_->loadHTMLString(html);
    ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(30), [&] { return finished_ > before; }));
    page_->contentSize(kWidth);  // the host lays the page out at its width
  }
  std::string eval(const std::string& script) { return page_->evaluateScript(script); }
  bool saw(const std::string& part) const {
    return std::any_of(console_.begin(), console_.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
  }

  TextMeasurer::Scope measurer_{std::make_shared<FixedTextMeasurer>()};
  std::shared_ptr<WebPage> page_;
  int finished_ = 0;
  std::vector<std::string> console_;
};

// Every box of these pages is fixed by its styles alone (no text), so the numbers are the
// ones a browser gives.
struct BoxCase {
  const char* why;
  const char* html;
  const char* script;  // answers the numbers, joined by spaces
  const char* want;
};

const BoxCase kBoxes[] = {
    {"a sized box with padding, border and margin",
     R"(<body style="margin:0;padding-top:1px"><div id=a style="width:100px;height:50px;padding:5px;border:2px solid black;margin:10px"></div>)",
     "var a = document.getElementById('a'), r = a.getBoundingClientRect();"
     "[a.offsetLeft, a.offsetTop, a.offsetWidth, a.offsetHeight, a.clientLeft, a.clientTop, a.clientWidth,"
     " a.clientHeight, r.left, r.top, r.right, r.bottom, r.width, r.height].join(' ')",
     "10 11 114 64 2 2 110 60 10 11 124 75 114 64"},
    {"boxes stack with the margin between them",
     R"(<body style="margin:0"><div id=a style="height:30px"></div><div id=b style="height:20px;margin-top:15px"></div>)",
     "var b = document.getElementById('b'); [b.offsetTop, b.offsetHeight, b.offsetWidth, b.offsetParent.localName].join(' ')",
     "45 20 400 body"},
    {"offsets count from a positioned ancestor's padding edge",
     R"(<body style="margin:0"><div id=p style="position:relative;margin-left:20px;border:3px solid;padding:4px;width:200px">
        <div id=c style="height:10px;margin-left:6px"></div></div>)",
     "var c = document.getElementById('c');"
     "[c.offsetParent.id, c.offsetLeft, c.offsetTop, c.offsetWidth, c.getBoundingClientRect().left].join(' ')",
     "p 10 4 194 33"},
    {"an absolutely placed box",
     R"(<body style="margin:0"><div id=p style="position:relative;width:300px;height:100px">
        <div id=abs style="position:absolute;left:30px;top:40px;width:50px;height:60px"></div></div>)",
     "var e = document.getElementById('abs'); [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight].join(' ')",
     "30 40 50 60"},
    {"a table's rows and cells",
     R"(<body style="margin:0"><table id=t style="border-spacing:0">
        <tr id=r1><td style="padding:0;width:50px;height:20px"></td><td style="padding:0;width:50px;height:20px"></td></tr>
        <tr id=r2><td id=c21 style="padding:0;width:50px;height:20px"></td><td id=c22 style="padding:0;width:50px;height:20px"></td></tr>
        <tr id=r3><td style="padding:0;width:50px;height:30px"></td><td style="padding:0;width:50px"></td></tr></table>)",
     "var $ = function (id) { return document.getElementById(id); };"
     "[$('t').offsetWidth, $('t').offsetHeight, $('r2').offsetTop, $('r3').offsetHeight, $('c22').offsetLeft,"
     " $('c22').offsetTop, $('c22').offsetParent.id].join(' ')",
     "100 70 20 30 50 20 t"},
    {"attributes a page names as the layout marks its elements with",
     R"(<body style="margin:0"><div id=a style="height:30px" data-qmx-node=1 _q=1></div>
        <div id=b style="height:20px" data-qmx-node=2 _q=2></div><div id=c style="height:5px"></div>)",
     "var $ = function (id) { return document.getElementById(id); };"
     "$('c').setAttribute('data-qmx-node', '3'); $('c').setAttribute('_q', '3');"
     "[$('a').offsetHeight, $('b').offsetTop, $('b').offsetHeight, $('c').offsetTop, $('c').offsetHeight,"
     " document.body.offsetHeight].join(' ')",
     "30 30 20 50 5 55"},
    {"the page's scroll and client sizes",
     R"(<body style="margin:0"><div style="height:1500px"></div><div id=last style="height:500px"></div>)",
     "var d = document.documentElement, b = document.body;"
     "[b.offsetHeight, b.scrollHeight, b.clientWidth, d.scrollHeight, d.clientWidth, document.getElementById('last').offsetTop].join(' ')",
     "2000 2000 400 2000 400 1500"},
};

TEST_F(WebPageElementBoxTest, ScriptsReadTheLaidOutBoxes) {
  for (const BoxCase& c : kBoxes) {
    SCOPED_TRACE(c.why);
    loadHtml(c.html);
    EXPECT_EQ(eval(c.script), c.want);
  }
}

TEST_F(WebPageElementBoxTest, ARootShorterThanTheViewScrollsOverTheView) {
  loadHtml(R"(<body style="margin:0"><div style="height:100px"></div>)");
  RecordingContext context;
  page_->draw(context, Rect(0, 0, kWidth, 700), Rect(0, 0, kWidth, 600));
  EXPECT_EQ(eval("var d = document.documentElement; [d.clientHeight, d.scrollHeight, document.body.offsetHeight].join(' ')"),
            "600 600 100");
}

TEST_F(WebPageElementBoxTest, BoundingRectsAreRelativeToWhatTheViewShows) {
  loadHtml(R"(<body style="margin:0"><div style="height:1000px"></div><div id=e style="height:40px"></div>)");
  RecordingContext context;
  page_->draw(context, Rect(0, 0, kWidth, 1040), Rect(0, 700, kWidth, 340));
  EXPECT_EQ(eval("var e = document.getElementById('e'), r = e.getBoundingClientRect();"
                 "[r.top, r.bottom, e.offsetTop, document.documentElement.clientHeight].join(' ')"),
            "300 340 1000 340");
}

TEST_F(WebPageElementBoxTest, AReadAfterAChangeSeesTheNewLayout) {
  loadHtml(R"(<body style="margin:0"><table id=t style="border-spacing:0"><tr><td style="padding:0;height:20px"></td></tr></table>
              <div id=below style="height:10px"></div>)");
  EXPECT_EQ(eval(R"(
    var t = document.getElementById('t'), below = document.getElementById('below'), seen = [t.offsetHeight, below.offsetTop];
    for (var i = 0; i < 3; i++) {
      var tr = document.createElement('tr'), td = document.createElement('td');
      td.setAttribute('style', 'padding:0;height:20px');
      tr.appendChild(td);
      t.appendChild(tr);
    }
    seen.push(t.offsetHeight, below.offsetTop);
    below.style.height = '35px';
    seen.push(below.offsetHeight, document.body.offsetHeight);
    seen.join(' '))"),
            "20 20 80 80 35 115");
}

TEST_F(WebPageElementBoxTest, WhatIsNotLaidOutAnswersZeros) {
  loadHtml(R"(<body style="margin:0"><div id=gone style="display:none;height:30px"><div id=inside style="height:10px"></div></div>
              <div id=shown style="height:25px"></div>)");
  const std::string zeros =
      "[e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight, e.clientWidth, e.clientHeight, e.scrollHeight,"
      " r.x, r.y, r.width, r.height, r.bottom, e.offsetParent === null].join(' ')";
  const std::string allZero = "0 0 0 0 0 0 0 0 0 0 0 0 true";
  for (const char* id : {"gone", "inside"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(eval("var e = document.getElementById('" + std::string(id) + "'), r = e.getBoundingClientRect();" + zeros),
              allZero);
  }
  // Detached: made and not yet added, then added, then taken out again.
  EXPECT_EQ(eval("var e = document.createElement('div'); e.style.height = '12px'; var r = e.getBoundingClientRect();" + zeros),
            allZero);
  EXPECT_EQ(eval("document.body.appendChild(e); [e.offsetTop, e.offsetHeight].join(' ')"), "25 12");
  EXPECT_EQ(eval("e.parentNode.removeChild(e); r = e.getBoundingClientRect();" + zeros), allZero);
  // Shown again when its display comes back.
  EXPECT_EQ(eval("document.getElementById('gone').style.display = 'block'; document.getElementById('shown').offsetTop"), "30");
}

TEST_F(WebPageElementBoxTest, APageChangingAndReadingInALoopEndsByItsTimeLimit) {
  WebEngineOptions options;
  options.watchdogMilliseconds = 1000;
  options.layoutMilliseconds = 120'000;  // only the script's limit can end it
  options.scriptMemoryBytes = 0;
  ASSERT_TRUE(WebEngine::configure(options));
  page_ = WebPage::create();
  page_->onLoadFinish = [this] { ++finished_; };
  page_->onConsoleMessage = [this](const std::string& m) { console_.push_back(m); };
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "<tr><td>" + std::to_string(i) + "</td><td>cell</td></tr>";
  loadHtml("<body><table id=t>" + rows + "</table><div id=d></div>");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(eval(R"(var reads = 0, d = document.getElementById('d');
                    for (var i = 0; i < 1e6; i++) { d.style.height = (i % 50) + 'px'; reads += d.offsetHeight > 0 ? 1 : 0; }
                    'finished')"),
            "");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(saw("ran too long"));
  EXPECT_LT(std::stoi(eval("String(i)")), 1'000'000);
  EXPECT_GT(std::stoi(eval("String(reads)")), 0);
  // Ended by the script's limit, not by a layout bound: far below the layout's own bound.
  EXPECT_LT(took, std::chrono::seconds(30));
  EXPECT_FALSE(saw("page stopped"));
  EXPECT_EQ(eval("d.style.height = '7px'; d.offsetHeight"), "7");
}

TEST_F(WebPageElementBoxTest, ALayoutAScriptAsksForEndsWithTheScriptAndKeepsThePage) {
  WebEngineOptions options;
  options.watchdogMilliseconds = 500;
  options.layoutMilliseconds = 0;  // no bound of its own
  options.scriptMemoryBytes = 0;
  ASSERT_TRUE(WebEngine::configure(options));
  page_ = WebPage::create();
  page_->onLoadFinish = [this] { ++finished_; };
  page_->onConsoleMessage = [this](const std::string& m) { console_.push_back(m); };
  std::string rows;
  for (int i = 0; i < 6000; ++i) {
    rows += "<tr><td>" + std::to_string(i) + "</td><td>a few words in a cell</td><td>and more words</td></tr>";
  }
  loadHtml("<body><table id=t>" + rows + "</table>");
  // The read comes when the script has little of its time left: the styling and laying out
  // of this page, longer under the sanitizers than the script's whole limit even in a process
  // that has laid out much before (however much of the wait below was its own time), stop
  // when the time is up and what was made is dropped, without halting the page.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(eval(R"(var t0 = Date.now(); while (Date.now() - t0 < 450) {}
                    var row = document.createElement('tr'); document.getElementById('t').appendChild(row);
                    document.body.offsetHeight; 'finished')"),
            "");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(saw("ran too long"));
  EXPECT_FALSE(saw("page stopped"));
  EXPECT_LT(took, std::chrono::seconds(20));
  // The page stays, and is laid out again when asked.
  EXPECT_GT(page_->contentSize(kWidth).height, 1000);
}

TEST_F(WebPageElementBoxTest, ALayoutAScriptAsksForEndsByTheScriptsOwnTimeNotTheWallClocks) {
  // The layout is asked for from a host function the script calls, with the end the script
  // was given already past on the wall clock, as on a machine too busy to give the script
  // the processor: only the script's own time (its processor time, or the platform clock
  // where it moved further) ends it.
  struct Case {
    const char* why;
    double clockMovedBy;  // seconds, while the script runs
    bool laidOut;
  };
  const Case kCases[] = {
      {"the script has most of its time left", 0, true},
      {"the script's own time is up", 10, false},
  };
  WebEngineOptions options;
  options.watchdogMilliseconds = 3000;
  options.scriptMemoryBytes = 0;
  ASSERT_TRUE(WebEngine::configure(options));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock clock;
    const auto document = WebDocument::parse("<p id=p style='height:30px'>words</p>");
    const uint32_t handle = document->elementById("p")->handle;
    WebPageLayout layout;
    std::optional<std::optional<WebPageLayout::Geometry>> asked;
    page_ = WebPage::create();
    page_->onConsoleMessage = [this](const std::string& m) { console_.push_back(m); };
    page_->addNativeFunction("askLayout", [&](const std::vector<std::string>&) -> std::optional<std::string> {
      clock.advance(c.clockMovedBy);
      asked = layout.geometryOf(*document, kWidth, handle, std::chrono::steady_clock::now() - std::chrono::seconds(1));
      return std::nullopt;
    });
    eval("askLayout(); 'returned'");
    ASSERT_TRUE(asked.has_value());
    ASSERT_EQ(asked->has_value(), c.laidOut);
    if (c.laidOut) {
      EXPECT_EQ((*asked)->border.height(), 30);
    }
  }
  WebEngine::configure({});
}

}  // namespace
}  // namespace platform
