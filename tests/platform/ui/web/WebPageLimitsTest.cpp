// What a hostile page may not do to the app: hold the main thread, grow without bound, or
// blow the stack with a deep document.

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ProcessPeak.h"
#include "tests/support/WatchedPage.h"

namespace platform {
namespace {

// Small limits, so runaway scripts end soon; tests assert that they end, never how fast.
WebEngineOptions limits() {
  WebEngineOptions options;
  // Loose enough for a busy machine running the sanitizers, where a plain script can take
  // a second.
  options.watchdogMilliseconds = 3000;
  options.scriptWindowMilliseconds = 8000;
  options.scriptShareMilliseconds = 4000;
  // Above what compiling a busy script costs the process.
  options.scriptMemoryBytes = size_t{96} << 20;
  return options;
}

class WebPageLimitsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WebEngine::configure(engineOptions())); }
  void TearDown() override { WebEngine::configure({}); }

  virtual WebEngineOptions engineOptions() const { return limits(); }

  using Watched = testsupport::WatchedPage;

  static std::unique_ptr<Watched> makePage() { return Watched::make(); }

  // Turns the main loop until the condition holds. The limit only ends a run that hangs: a
  // large page under the sanitizers on a loaded machine takes many seconds.
  bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(Clock::shared().after(120), done);
  }
  void loadHtml(Watched& w, const std::string& html) {
    const size_t before = w.events.size();
    w.page->loadHTMLString(html);
    ASSERT_TRUE(waitFor([&] { return w.events.size() > before; }));
  }
};

TEST_F(WebPageLimitsTest, PageThatTakesItsShareOfTimeHasItsTimersStopped) {
  // The share is of a window of wall time, the turns' lengths their own processor time: on a
  // machine that gives this process a small part of a core, the first turn could leave the
  // window before the second ends. A long window keeps both in it however loaded the machine.
  WebEngineOptions options = limits();
  options.scriptWindowMilliseconds = 600'000;
  ASSERT_TRUE(WebEngine::configure(options));
  testsupport::ManualClock clock;
  auto busy = makePage();
  auto calm = makePage();
  // Counted on the host's side: a page past its share has no time left for the test's own
  // script either, which its next check of time would end.
  int turns = 0;
  int other = 0;
  auto counter = [](int& count) {
    return [&count](const std::vector<std::string>&) -> std::optional<std::string> {
      ++count;
      return std::nullopt;
    };
  };
  busy->page->addNativeFunction("countTurn", counter(turns));
  busy->page->addNativeFunction("countOther", counter(other));
  // Each turn stays under the limit of one entry; together they would hold the app for good.
  loadHtml(*busy, "<script>setInterval(function () { countTurn(); for (;;) {} }, 10);"
                  "setInterval(function () { countOther(); }, 10);</script>");
  loadHtml(*calm, "<script>var ticks = 0; setInterval(function () { ticks++; }, 10);</script>");
  for (int i = 0; i < 10; ++i) {
    clock.advance(0.01);
  }
  EXPECT_EQ(turns, 2) << join(busy->console, ";");
  EXPECT_TRUE(busy->saw("timers stopped"));
  EXPECT_TRUE(busy->saw("ran too long"));
  const int otherBefore = other;
  // Every timer of the page stopped: more time changes nothing there.
  clock.advance(1);
  EXPECT_EQ(turns, 2);
  EXPECT_EQ(other, otherBefore);
  // Another page keeps its own timers.
  EXPECT_EQ(calm->page->evaluateScript("ticks >= 10"), "true");
  EXPECT_FALSE(calm->saw("timers stopped"));
}

TEST_F(WebPageLimitsTest, ScriptTimeLeavesTheShareAsItsWindowPasses) {
  // The window is of wall time, so this waits for it to pass; a short one keeps that short.
  WebEngineOptions options = limits();
  options.scriptWindowMilliseconds = 300;
  ASSERT_TRUE(WebEngine::configure(options));
  auto w = makePage();
  loadHtml(*w, "<p>quotes</p>");
  w->page->evaluateScript("var t = Date.now(); while (Date.now() - t < 30) {}");
  const auto busy = w->page->shareUsed();
  EXPECT_GT(busy.count(), 0);
  // Many entries after it, which leave the window later than it does.
  for (int i = 0; i < 1000; ++i) {
    w->page->evaluateScript("1");
  }
  EXPECT_GE(w->page->shareUsed(), busy);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (w->page->shareUsed().count() > 0 && std::chrono::steady_clock::now() < giveUp) {
    RunLoop::main().runUntil(Clock::shared().after(0.05), [] { return false; });
  }
  EXPECT_EQ(w->page->shareUsed().count(), 0) << "time spent long ago still counts";
  // What is spent next counts alone.
  w->page->evaluateScript("1");
  EXPECT_GT(w->page->shareUsed().count(), 0);
  EXPECT_LT(w->page->shareUsed(), busy);
}

TEST_F(WebPageLimitsTest, RunawayScriptEndsInWallTimeAlsoWhileItHardlyUsesTheProcessor) {
  // Such a script ends at three times its limit on the wall clock.
  WebEngineOptions options = limits();
  options.watchdogMilliseconds = 1000;
  ASSERT_TRUE(WebEngine::configure(options));
  auto w = makePage();
  int calls = 0;
  w->page->addNativeFunction("hostWait", [&calls](const std::vector<std::string>&) -> std::optional<std::string> {
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::nullopt;
  });
  loadHtml(*w, "<p>x</p>");
  EXPECT_EQ(w->page->evaluateScript("for (;;) { hostWait(); }"), "");
  EXPECT_TRUE(w->saw("ran too long"));
  // Counted in processor time, the limit would let it wait through tens of thousands of calls.
  EXPECT_LT(calls, 5000);
  // Waiting for the user's answer to a dialog is not the script's time: here the answer takes
  // longer than such a script may run on the wall clock (1.2 s), and the limit leaves a page's
  // first entry room under the sanitizers on a loaded machine, where 100 ms did not.
  options.watchdogMilliseconds = 400;
  ASSERT_TRUE(WebEngine::configure(options));
  auto asking = makePage();
  loadHtml(*asking, "<p>x</p>");
  asking->page->onConfirm = [](const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return true;
  };
  // It runs on after the answer, where its time is checked.
  EXPECT_EQ(asking->page->evaluateScript("var answer = confirm('sure?'); var s = Date.now();"
                                         "while (Date.now() - s < 50) {} answer ? 'answered' : 'no'"),
            "answered");
  EXPECT_FALSE(asking->saw("ran too long"));
}

// Keeps the calling thread on one of its processors with as many other threads spinning
// there, each as ready to run as it is: whatever else the machine runs, the thread gets at
// most its even part of that processor.
class SharedProcessor {
 public:
  explicit SharedProcessor(int others) {
    pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    // Started here, they keep the processor the thread has now.
    for (int i = 0; i < others; ++i) {
      spinners_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~SharedProcessor() {
    stop_ = true;
    for (std::thread& spinner : spinners_) spinner.join();
    pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
  }
  SharedProcessor(const SharedProcessor&) = delete;
  SharedProcessor& operator=(const SharedProcessor&) = delete;

 private:
  cpu_set_t saved_{};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

TEST_F(WebPageLimitsTest, TurnsOtherWorkTakesOnTheScriptsProcessorAreNotTheScriptsTime) {
  // With seven other threads on its processor, a script that runs four times its limit on the
  // wall clock has had at most an eighth of that processor's time: it was kept from running,
  // not running. Waiting in host calls stays the script's time, as on an idle machine.
  struct Case {
    const char* why;
    const char* script;
    bool ends;
  };
  const Case kCases[] = {
      {"it runs whenever it is let", "var s = Date.now(); while (Date.now() - s < 2000) {} 'done'", false},
      {"it waits in host calls", "for (;;) { hostWait(); } 'done'", true},
  };
  WebEngineOptions options = limits();
  options.watchdogMilliseconds = 500;
  ASSERT_TRUE(WebEngine::configure(options));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = makePage();
    w->page->addNativeFunction("hostWait", [](const std::vector<std::string>&) -> std::optional<std::string> {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::nullopt;
    });
    loadHtml(*w, "<p>x</p>");
    // The engine's own threads are started before the main thread is confined.
    ASSERT_EQ(w->page->evaluateScript("'ready'"), "ready");
    std::string result;
    {
      const SharedProcessor shared(7);
      result = w->page->evaluateScript(c.script);
    }
    EXPECT_EQ(result, c.ends ? "" : "done") << join(w->console, ";");
    EXPECT_EQ(w->saw("ran too long"), c.ends);
  }
}

TEST_F(WebPageLimitsTest, TheEnginesOwnStartIsNotThePagesTime) {
  // Shorter than any start of the engine's own code, which must still leave the page its
  // document, while the page's own code stays bound.
  WebEngineOptions options = limits();
  options.watchdogMilliseconds = 1;
  ASSERT_TRUE(WebEngine::configure(options));
  auto w = makePage();
  loadHtml(*w, "<p id='p'>x</p>");
  std::string tag;
  // Each try is far under a millisecond; tried again if the machine took the thread away.
  for (int i = 0; i < 20 && tag != "P"; ++i) {
    tag = w->page->evaluateScript("document.getElementById('p').tagName");
  }
  EXPECT_EQ(tag, "P") << join(w->console, ";");
  EXPECT_EQ(w->page->evaluateScript("for (;;) {}"), "");
  EXPECT_TRUE(w->saw("ran too long"));
}

// A smaller budget: each page's account starts empty, whatever an earlier one left behind.
class WebPageMemoryTest : public WebPageLimitsTest {
 protected:
  WebEngineOptions engineOptions() const override {
    WebEngineOptions options = limits();
    options.scriptMemoryBytes = size_t{48} << 20;
    // These pages end for their memory: time must not end them first on a busy machine.
    options.watchdogMilliseconds = 60'000;
    options.scriptWindowMilliseconds = 120'000;
    options.scriptShareMilliseconds = 60'000;
    return options;
  }

  void expectUnloaded(const std::string& script, bool whileLoading) {
    testsupport::ManualClock clock;
    auto w = makePage();
    auto failed = [&w] { return std::find(w->events.begin(), w->events.end(), "fail -1103") != w->events.end(); };
    w->page->loadHTMLString("<p id='p'>page</p><script>" + script + "</script>");
    ASSERT_TRUE(waitFor([&w] { return !w->events.empty(); }));
    for (int i = 0; i < 100 && !failed(); ++i) {
      clock.advance(0.01);
      RunLoop::main().runPending();
    }
    ASSERT_TRUE(failed()) << join(w->events, ";") << " / " << join(w->console, ";");
    // A page stopped while it loads does not also report a finished load.
    EXPECT_EQ(w->events.front(), whileLoading ? "fail -1103" : "finish");
    EXPECT_TRUE(w->saw("too much memory"));
    // Unloaded: the page is blank and its scripts are gone.
    EXPECT_EQ(w->page->evaluateScript("document.getElementById('p') === null"), "true");
    EXPECT_EQ(w->page->evaluateScript("typeof keep"), "undefined");
  }
};

TEST_F(WebPageMemoryTest, PageGrowingTheProcessPastTheBudgetWhileItLoadsIsUnloaded) {
  // In steps each under the most one call may ask for: their sum is over the budget.
  expectUnloaded("var keep = []; for (;;) { keep.push(new Uint8Array(8 << 20).fill(7)); }", true);
}

TEST_F(WebPageMemoryTest, PageGrowingTheProcessPastTheBudgetTurnByTurnIsUnloaded) {
  expectUnloaded("var keep = []; setInterval(function () { keep.push(new Uint8Array(8 << 20).fill(7)); }, 10);", false);
}

TEST_F(WebPageLimitsTest, ScriptsCannotMakeMoreNodesThanTheCap) {
  auto w = makePage();
  loadHtml(*w, "<p>x</p>");
  WebDocument& document = w->page->document();
  while (document.nodeCount() + 10 < WebDocument::kMaxNodes) {
    document.createText("filler");
  }
  EXPECT_EQ(w->page->evaluateScript("var made = 0, error = '';"
                                    "try { for (;;) { document.body.appendChild(document.createElement('i')); made++; } }"
                                    "catch (e) { error = e.name; } made + ':' + error"),
            "10:RangeError");
  EXPECT_EQ(w->page->evaluateScript("try { document.createTextNode('t'); 'made' } catch (e) { 'refused' }"), "refused");
}

TEST_F(WebPageLimitsTest, DeepDocumentsAreWalkedLaidOutAndFreed) {
  auto w = makePage();
  loadHtml(*w, "<body><div id='top'></div></body>");
  // As deep as a script's appendChild in a loop makes it.
  WebDocument& document = w->page->document();
  WebNode* at = document.elementById("top");
  for (int i = 0; i < 100'000; ++i) {
    WebNode* child = document.createElement("div");
    document.insertBefore(*at, *child, nullptr);
    at = child;
  }
  document.setTextContent(*at, "bottom");
  EXPECT_EQ(w->page->evaluateScript("document.body.textContent"), "bottom") << join(w->console, ";");
  EXPECT_EQ(w->page->evaluateScript("document.body.innerHTML.length > 1000000"), "true") << join(w->console, ";");
  EXPECT_EQ(document.elementsByTag(document.root(), "div").size(), 100'001u);
  EXPECT_GT(w->page->contentSize(320).height, 0);
  w->page.reset();
}

TEST_F(WebPageLimitsTest, LargePageIsBuiltWithoutHoldingTheMainLoop) {
  auto w = makePage();
  std::vector<double> progress;
  std::string html = "<title>Big</title>";
  for (int i = 0; i < 40'000; ++i) {
    html += "<p>row " + std::to_string(i) + "</p>";
  }
  html += "<script>var ran = document.title;</script>";
  // Work the main loop has besides the page: it goes on while the page is built. What ran
  // is shared with the queued turn, so a turn still queued when the test ends (a failed
  // wait) touches nothing of this frame and queues no other.
  struct Turns {
    std::string order;  // 't' a turn of the other work, 'p' a step of the build reported
    bool finished = false;
    bool over = false;
  };
  auto turns = std::make_shared<Turns>();
  struct Tick {
    std::shared_ptr<Turns> turns;
    void operator()() const {
      if (turns->finished || turns->over) return;
      turns->order += 't';
      RunLoop::main().async(*this);
    }
  };
  struct EndTurns {
    std::shared_ptr<Turns> turns;
    ~EndTurns() { turns->over = true; }
  } endTurns{turns};
  w->page->onLoadProgress = [&progress, turns](double share) {
    progress.push_back(share);
    turns->order += 'p';
  };
  w->page->onLoadFinish = [&w, turns] {
    turns->finished = true;
    w->events.push_back("finish");
  };
  w->page->loadHTMLString(html);
  RunLoop::main().async(Tick{turns});
  ASSERT_TRUE(waitFor([&w] { return !w->events.empty(); }));
  EXPECT_EQ(w->events.front(), "finish");
  // How many steps the build takes depends on the machine's speed (each has a time of its
  // own); at any speed the other work has a turn between any two of them.
  const size_t together = turns->order.find("pp");
  EXPECT_EQ(together, std::string::npos) << std::count(turns->order.begin(), turns->order.end(), 'p')
                                         << " steps; two in a row after "
                                         << std::count(turns->order.begin(), turns->order.begin() + together, 't')
                                         << " turns";
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_EQ(w->page->title(), "Big");
  EXPECT_EQ(w->page->evaluateScript("ran"), "Big");
  EXPECT_EQ(w->page->document().elementsByTag(w->page->document().root(), "p").size(), 40'000u);
  RunLoop::main().runPending();
}

// The engine's own defaults, not the loose bounds every test starts with: what the app runs.
class WebPageDefaultBoundsTest : public WebPageLimitsTest {
 protected:
  WebEngineOptions engineOptions() const override { return {}; }
};

// Ten paragraphs each opening 500 bold elements of their own id, then 2,000 paragraphs:
// the parser makes each of the 5,000 bold elements again inside each later paragraph.
const char* const kBoldOverParagraphs =
    "var h = '';"
    "for (var r = 0; r < 10; ++r) { h += '<p>'; for (var i = 0; i < 500; ++i) h += '<b id=' + r + '-' + i + '>';"
    "  h += '</p>'; }"
    "for (var i = 0; i < 2000; ++i) h += '<p>x</p>';";

std::string boldOverParagraphs() {
  std::string html;
  for (int round = 0; round < 10; ++round) {
    html += "<p>";
    for (int i = 0; i < 500; ++i) html += "<b id=" + std::to_string(round) + "-" + std::to_string(i) + ">";
    html += "</p>";
  }
  for (int i = 0; i < 2000; ++i) html += "<p>x</p>";
  return html;
}

TEST_F(WebPageDefaultBoundsTest, MarkupTheParserWouldMultiplyIsCutAtTheNodeCap) {
  struct Case {
    const char* why;
    std::string html;
  };
  const std::string bold = boldOverParagraphs();
  const Case kCases[] = {
      {"as the page", bold},
      // Past the size parsed on a worker.
      {"as a large page", "<!--" + std::string(300'000, '.') + "-->" + bold},
      {"through innerHTML", "<div id='host'></div><script>" + std::string(kBoldOverParagraphs) +
                                "document.getElementById('host').innerHTML = h;</script>"},
  };
#if defined(__SANITIZE_ADDRESS__)
  const size_t kMaxGrowth = size_t{768} << 20;  // guard zones, and freed blocks held back
#else
  const size_t kMaxGrowth = size_t{320} << 20;
#endif
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = makePage();
    const size_t before = testsupport::residentBytes();
    testsupport::resetPeakResident();
    w->page->loadHTMLString(c.html);
    // Parsed twice under the sanitizers on a loaded machine can take long: the deadline
    // only guards against a hang.
    ASSERT_TRUE(RunLoop::main().runUntil(Clock::shared().after(600), [&w] { return !w->events.empty(); }));
    EXPECT_LT(testsupport::peakResidentBytes(), before + kMaxGrowth);
    EXPECT_EQ(w->events, std::vector<std::string>{"finish"}) << join(w->console, ";");
    EXPECT_LE(w->page->document().nodeCount(), WebDocument::kMaxNodes);
    // The page keeps what came before the cut, and its script goes on.
    EXPECT_EQ(w->page->evaluateScript("document.body.textContent.indexOf('x') >= 0"), "true");
    EXPECT_EQ(w->page->evaluateScript("document.getElementById('0-0') !== null"), "true");
  }
}

}  // namespace
}  // namespace platform
