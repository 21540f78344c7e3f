// An ordinary large page under the engine's own defaults, the app's bounds as they are.
//
// Its verdict rests on the processor time the page's script takes against the default time
// limit, also under the sanitizers. On a virtual machine shared by other processes that time
// itself grows with what runs beside it (the processors' caches and memory, the page faults
// the host serves): the script's 1.5 s alone took 3-4 s with eight or twelve copies of the
// test at once, and passed the 5 s limit beside a full test run. So it has the machine to
// itself, as the browser's tests do.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WatchedPage.h"

namespace platform {
namespace {

class WebPageLargePageTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WebEngine::configure({})); }
  void TearDown() override { WebEngine::configure({}); }
};

TEST_F(WebPageLargePageTest, OrdinaryLargePageStaysLoaded) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps shadow memory for each byte the page touches, several times its size, "
                  "and the budget is measured in resident memory";
#endif
  // The defaults as they are, also under the address sanitizer, where the layout the script
  // asks for is several times slower (the layout library's allocations): the test program
  // holds back less of what is freed there (WebTestsAllocatorOptions.cpp), and that layout
  // tries each element only against the rules its tag can match.
  testsupport::ManualClock clock;
  auto w = testsupport::WatchedPage::make();
  // A table of 2,000 quotes, and a script that adds 2,000 more and measures the table.
  std::string html = "<table id='quotes'><tbody id='rows'>";
  for (int i = 0; i < 2000; ++i) {
    html += "<tr><td>Stock " + std::to_string(i) + "</td><td>" + std::to_string(100 + i % 97) +
            ".25</td><td>+1.5%</td></tr>";
  }
  html += "</tbody></table><script>"
          "var rows = document.getElementById('rows');"
          "for (var i = 0; i < 2000; ++i) {"
          "  var tr = document.createElement('tr');"
          "  ['Added ' + i, String(200 + i % 89) + '.75', '-0.5%'].forEach(function (text) {"
          "    var td = document.createElement('td'); td.textContent = text; tr.appendChild(td);"
          "  });"
          "  rows.appendChild(tr);"
          "}"
          "var height = document.getElementById('quotes').offsetHeight;"
          "console.log('measured: ' + (height > 0));"
          "</script>";
  w->page->loadHTMLString(html);
  // The limit only ends a run that hangs.
  ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(120), [&w] { return !w->events.empty(); }));
  // The host lays it out and draws it, as a web view does.
  EXPECT_GT(w->page->contentSize(375).height, 0);
  RunLoop::main().runPending();
  EXPECT_EQ(w->events, std::vector<std::string>{"finish"}) << join(w->console, ";");
  EXPECT_FALSE(w->saw("too much memory"));
  EXPECT_FALSE(w->saw("ran too long"));
  // Nor was its share of time used up (its timers would stop). Read from the host's side: a
  // script run to ask would count toward that share too.
  EXPECT_FALSE(w->saw("took too much time"));
  EXPECT_TRUE(w->saw("measured: true")) << join(w->console, ";");
  EXPECT_EQ(w->page->document().elementsByTag(w->page->document().root(), "tr").size(), 4000u);
}

}  // namespace
}  // namespace platform
