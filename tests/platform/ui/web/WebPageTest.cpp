/*
 * Drives a real WebPage through the main run loop, against HTML strings and HTTP servers on the
 * loopback address, and checks what the page, its scripts and the host's callbacks see. The
 * fixture makes a page per test and records its callbacks in lists. Tests start a load, turn the
 * loop until a further finish is recorded, then ask the page by evaluating scripts and the server
 * by the requests it kept. Those lists run on for the whole test, so waits count finishes in
 * total, not since the last step. A derived fixture adds a second server on another port for the
 * rules between origins.
 */
#include "platform/ui/web/WebPage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;

// Long enough for the ordinary scripts here, and short enough that a test with an endless loop
// costs about a second for each one, far within the wait of waitFor.
constexpr unsigned kWatchdogMilliseconds = 1000;

// Packs the text in one deflate call, so the output buffer must hold the whole result from the
// start; there is no loop to feed or drain the stream.
std::string gzip(const std::string& text) {
  z_stream stream{};
  // Adding 16 to MAX_WBITS makes zlib write the gzip header and trailer instead of its own
  // wrapper, which is what Content-Encoding: gzip announces.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst case for this stream as set up, so it must come after
  // deflateInit2. With that room a single Z_FINISH can complete.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  // The cast only satisfies zlib's non-const pointer type; deflate reads the input and does not
  // write to it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts the buffer from its worst-case size to the bytes written. Without this the body would
  // carry zero bytes after the gzip trailer.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Sets the address alone; the rest of the request keeps the defaults of WebRequest.
WebRequest get(const std::string& url) {
  WebRequest request;
  request.url = url;
  return request;
}

// The caller's headers keep their order and come before the content type. They are a list, not a
// map, so one name may appear twice, as the two Set-Cookie headers of the origin tests do.
LoopbackHttpServer::Response html(std::string body, LoopbackHttpServer::Headers headers = {}) {
  LoopbackHttpServer::Response response;
  response.headers = std::move(headers);
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.body = std::move(body);
  return response;
}

// GoogleTest builds a new fixture object for each test, so the lists start empty and no page is
// shared between tests.
class WebPageTest : public testing::Test {
 protected:
  void SetUp() override {
    // The options belong to the engine, not to one page, so they are set again before each test;
    // that also undoes what a test with its own options left. If this fails, the test body does
    // not run.
    ASSERT_TRUE(WebEngine::configure({kWatchdogMilliseconds}));
    page_ = WebPage::create();
    page_->onLoadStart = [this] { events_.push_back("start"); };
    page_->onLoadFinish = [this] { events_.push_back("finish"); };
    // The code is part of the entry, so a test can wait for one kind of failure by its whole text,
    // such as "fail -1004".
    page_->onLoadFail = [this](const WebError& error) { events_.push_back("fail " + std::to_string(error.code)); };
    page_->onResourceStart = [this](const WebPage::Resource& r) { started_.push_back(r.url); };
    page_->onResourceFinish = [this](const WebPage::Resource& r) { finished_.push_back(r.url); };
    page_->onResourceFail = [this](const WebPage::Resource& r, const WebError&) { failed_.push_back(r.url); };
    page_->onConsoleMessage = [this](const std::string& m) { console_.push_back(m); };
  }

  // Turns the main loop until the condition holds; false after ten seconds.
  bool waitFor(const std::function<bool()>& done) {
    // The deadline is worked out once, when the wait begins, so it bounds the wait as a whole and
    // not each turn of the loop.
    return RunLoop::main().runUntil(Clock::shared().after(60), done);
  }
  size_t count(const std::string& event) const { return std::count(events_.begin(), events_.end(), event); }
  // Compares with all finishes since the test began: after one load, the end of the next is
  // finishedLoads(2).
  bool finishedLoads(size_t n) const { return count("finish") >= n; }
  std::string eval(const std::string& script) { return page_->evaluateScript(script); }
  void loadHtml(const std::string& text, const std::string& base = {}) {
    // Counted before the load starts. With one finish already recorded the wait below is for two;
    // otherwise the earlier finish would satisfy it at once.
    const size_t before = count("finish");
    page_->loadHTMLString(text, base);
    // A fatal assertion in a helper returns from the helper only. The test that called it is
    // marked failed but runs on.
    ASSERT_TRUE(waitFor([&] { return finishedLoads(before + 1); }));
  }
  void load(const std::string& url) {
    const size_t before = count("finish");
    page_->loadRequest(get(url));
    // A refused connection ends the wait too, rather than letting it run to the deadline. Any
    // -1004 already recorded satisfies it at once, so loads that are meant to finish belong before
    // a refused one.
    ASSERT_TRUE(waitFor([&] { return finishedLoads(before + 1) || count("fail -1004") > 0; }));
  }

  std::shared_ptr<WebPage> page_;
  std::vector<std::string> events_;
  std::vector<std::string> started_;
  std::vector<std::string> finished_;
  std::vector<std::string> failed_;
  std::vector<std::string> console_;
};

TEST_F(WebPageTest, PageScriptsSeeTheDocumentAndCallNativeFunctions) {
  std::vector<std::string> calls;
  // Arguments reach the host as text: the script's hostEcho("a", 2) arrives as "a" and "2" and is
  // kept as "a,2". The returned text becomes the value of the call in the script.
  page_->addNativeFunction("hostEcho", [&calls](const std::vector<std::string>& args) -> std::optional<std::string> {
    calls.push_back(join(args, ","));
    return "echo:" + (args.empty() ? std::string() : args[0]);
  });
  loadHtml(R"(<html><head><title> Quotes
      today </title></head><body>
      <p id="p1" class="x y">Hello <b>there</b></p>
      <input id="code" name="code" value="600000">
      <div id="late" hidden>late</div>
      <script>
        var out = document.createElement("span");
        out.id = "out";
        out.textContent = hostEcho("a", 2) + "|" + document.getElementById("code").value;
        document.body.appendChild(out);
        document.getElementById("late").hidden = false;
      </script></body></html>)");

  // The title's outer spaces are dropped and the line break with its indentation becomes one
  // space, both here and in document.title.
  EXPECT_EQ(page_->title(), "Quotes today");
  EXPECT_EQ(eval("document.title"), "Quotes today");
  EXPECT_EQ(eval("document.getElementById('out').textContent"), "echo:a|600000");
  EXPECT_EQ(calls, (std::vector<std::string>{"a,2"}));
  EXPECT_EQ(eval("document.getElementById('p1').textContent"), "Hello there");
  EXPECT_EQ(eval("document.querySelectorAll('p.x.y b').length"), "1");
  EXPECT_EQ(eval("document.getElementById('late').hidden"), "false");
  EXPECT_EQ(eval("document.getElementById('out').parentNode === document.body"), "true");
  EXPECT_EQ(eval("navigator.userAgent"), WebPage::defaultUserAgent());
  EXPECT_EQ(eval("new URLSearchParams({a: '1 2', b: 'x&y'}).toString()"), "a=1+2&b=x%26y");
  // Two answers joined into one string: getAll('a') skips b and gives "1,3", then the second
  // object decodes the three UTF-8 bytes to one character. The leading question mark is not part
  // of the first name.
  EXPECT_EQ(eval("new URLSearchParams('?a=1&b=%E4%B8%AD&a=3').getAll('a').join() + new URLSearchParams('b=%E4%B8%AD').get('b')"),
            "1,3中");
  // A native function survives into the next document.
  loadHtml("<p>second</p>");
  EXPECT_EQ(eval("hostEcho('z')"), "echo:z");
}

TEST_F(WebPageTest, FormFieldsAreEncodedAsFormsEncodeThem) {
  loadHtml("<p>x</p>");
  // Everything but letters, digits and *-._ is escaped, a space as "+", the rest as UTF-8.
  struct Case { const char* text; const char* encoded; };
  const Case kCases[] = {
      {"", ""},
      {"plain-text_1.2*", "plain-text_1.2*"},
      {"a b  c", "a+b++c"},
      {"!'()~", "%21%27%28%29%7E"},
      {"(a b)!", "%28a+b%29%21"},
      {"%20 is not a space", "%2520+is+not+a+space"},
      {"x=1&y=2+3", "x%3D1%26y%3D2%2B3"},
      {"\\u4e2d \\u6587~", "%E4%B8%AD+%E6%96%87%7E"},
      {"\\ud83d\\ude00!", "%F0%9F%98%80%21"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // The text goes unescaped into a double-quoted script literal, so a row must not hold a bare
    // double quote, and a backslash in it starts a script escape.
    const std::string text = std::string("\"") + c.text + "\"";
    // The same text is both name and value, so each row checks the encoding on both sides of the
    // equals sign.
    EXPECT_EQ(eval("new URLSearchParams([[" + text + ", " + text + "]]).toString()"),
              std::string(c.encoded) + "=" + c.encoded);
  }
  // What the page replaces of the built-ins changes none of it.
  eval("String.prototype.slice = () => 'tampered'; Reflect.apply = () => 'tampered';"
       "String.prototype.replace = () => 'tampered';");
  EXPECT_EQ(eval("new URLSearchParams({q: '(a b)!c'}).toString()"), "q=%28a+b%29%21c");
}

// Lists the page's scripts hand around or change while they are read: an event's listeners,
// the elements a query finds, a request's headers.
TEST_F(WebPageTest, ListsKeepWhatTheyHeldWhileTheyChange) {
  // One document serves all the rows, so globals and listeners carry over. The first row leaves
  // its listeners on the body; the other rows use another event type or none.
  loadHtml("<ul><li id='a'></li><li id='b'></li><li id='c'></li></ul>");
  struct Case {
    const char* why;
    const char* script;
    const char* want;
  };
  // In the first row the first tick logs "first" and adds late, which is not heard yet. The second
  // tick logs "first", adds late again without effect, since the same function is registered once
  // per type, and then logs "late". In the last row header names match whatever their case, so
  // deleting 'b' removes 'B'.
  const Case kCases[] = {
      {"a listener added while an event is heard hears only the next one",
       "var log = [], b = document.body; function late() { log.push('late'); }"
       "b.addEventListener('tick', function () { log.push('first'); b.addEventListener('tick', late); });"
       "b.dispatchEvent(new Event('tick')); log.push('|'); b.dispatchEvent(new Event('tick')); log.join()",
       "first,|,first,late"},
      {"stopImmediatePropagation ends the target's other listeners",
       "var log = [], p = document.createElement('p');"
       "p.addEventListener('tap', function (e) { log.push('a'); e.stopImmediatePropagation(); });"
       "p.addEventListener('tap', function () { log.push('b'); });"
       "p.dispatchEvent(new Event('tap')); log.join()",
       "a"},
      {"a query's elements, each once and in the document's order",
       "var found = document.querySelectorAll('li'), ids = [];"
       "for (var i = 0; i < found.length; ++i) ids.push(found[i].id);"
       "ids.join() + ':' + (found[1] === document.getElementById('b'))",
       "a,b,c:true"},
      {"a header deleted or set leaves the others",
       "var h = new Headers(); h.append('A', '1'); h.append('B', '2'); h.append('C', '3');"
       "h.delete('b'); h.set('c', '9'); [h.has('B'), h.get('a'), h.get('C')].join()",
       "false,1,9"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(eval(c.script), c.want);
  }
}

// A page's own names on Object.prototype, or an event type named as one of its properties,
// change nothing of how its elements and events work, as in a browser.
TEST_F(WebPageTest, ElementsAndEventsTakeNothingFromWhatAPagePutsOnObjectPrototype) {
  struct Case {
    const char* why;
    const char* script;
    const char* want;
  };
  // A property descriptor takes inherited fields as well, and one with both get and value throws a
  // TypeError. So a plain object used as a descriptor would break once the second row has planted
  // these names. That row also expects the write to p._h to change nothing.
  const Case kCases[] = {
      {"event types named as Object.prototype's properties",
       "var heard = []; ['constructor', 'toString', '__proto__', 'hasOwnProperty'].forEach(function (t) {"
       " document.body.addEventListener(t, function () { heard.push(t); }); document.body.dispatchEvent(new Event(t)); });"
       "document.body.removeEventListener('constructor', function () {}); heard.join()",
       "constructor,toString,__proto__,hasOwnProperty"},
      {"a descriptor's fields put on Object.prototype",
       "Object.prototype.get = function () { return 'planted'; }; Object.prototype.set = function () {};"
       "Object.prototype.value = 1; Object.prototype.writable = true;"
       "var p = document.createElement('p'), hits = 0; p.style.color = 'red'; p.style.cssText = 'color: blue';"
       "p.addEventListener('click', function () { hits++; }); p.dispatchEvent(new Event('click'));"
       "var h = p._h; p._h = -1; [p.tagName, p.style.color, hits, p._h === h].join()",
       "P,blue,1,true"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each row gets its own document, because a row may change Object.prototype itself and the
    // next should not start from that.
    loadHtml("<p>x</p>");
    // A script that throws answers with empty text, which would hide the reason. The catch turns
    // the error into the answer, so a failing row shows its name and message.
    EXPECT_EQ(eval("try { " + std::string(c.script) + " } catch (e) { e.name + ': ' + e.message }"), c.want);
  }
}

TEST_F(WebPageTest, EvaluationAnswersText) {
  loadHtml("<p>x</p>");
  struct Case { const char* script; const char* want; };
  // Undefined, null, a thrown error and text that does not parse all answer with the empty string,
  // so an empty answer alone does not tell a failure from no value. The console is what tells them
  // apart.
  const Case kCases[] = {
      {"1 + 2", "3"},
      {"'a' + 'b'", "ab"},
      {"undefined", ""},
      {"null", ""},
      {"true", "true"},
      {"throw new Error('boom')", ""},
      {"this is not a script (", ""},
      {"[1, 2]", "1,2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(eval(c.script), c.want);
  }
  EXPECT_TRUE(std::any_of(console_.begin(), console_.end(), [](const std::string& m) { return contains(m, "boom"); }));
}

TEST_F(WebPageTest, WatchdogEndsARunawayScriptAndThePageGoesOn) {
  loadHtml("<p id='p'>x</p><script>var n = 0;</script>");
  // The script is ended by the time limit and so has no value. What it did before that stays: n
  // keeps its count, which the last check reads.
  EXPECT_EQ(eval("while (true) { n++; }"), "");
  EXPECT_EQ(eval("try { for (;;) {} } catch (e) { 'caught' }"), "");  // cannot be caught
  // Answers "x" only if n was raised; with n still 0 the expression would answer "false". It also
  // shows that a later script gets to run after two were ended.
  EXPECT_EQ(eval("n > 0 && document.getElementById('p').textContent"), "x");
}

TEST_F(WebPageTest, TimersRunOnTheManualClock) {
  // Made before the page loads, so that the timers its script sets fall due on this clock and not
  // on real time.
  testsupport::ManualClock clock;
  loadHtml(R"(<script>
      var log = [];
      setTimeout(function (a) { log.push("once" + a); }, 1000, "!");
      var every = setInterval(function () { log.push("tick"); if (log.length >= 4) clearInterval(every); }, 300);
      var dropped = setTimeout(function () { log.push("never"); }, 100);
      clearTimeout(dropped);
    </script>)");
  // At 0.2 s nothing is due. The first tick comes at 0.3 s, those at 0.6 and 0.9 s follow, and the
  // single timer fires at 1.0 s. The dropped timer, due at 0.1 s, must leave no trace.
  clock.advance(0.2);
  EXPECT_EQ(eval("log.join()"), "");
  clock.advance(0.1);
  EXPECT_EQ(eval("log.join()"), "tick");
  clock.advance(0.7);
  EXPECT_EQ(eval("log.join()"), "tick,tick,tick,once!");
  // At 0.9 s the log held three entries, so the interval went on. The tick at 1.2 s makes it five,
  // which meets the limit of four and clears the interval; the rest of the five seconds adds
  // nothing.
  clock.advance(5);
  EXPECT_EQ(eval("log.join()"), "tick,tick,tick,once!,tick");
  // A new document drops the timers of the old one.
  loadHtml("<script>var log = []; setTimeout(function(){ log.push('new'); }, 50);</script>");
  clock.advance(1);
  EXPECT_EQ(eval("log.join()"), "new");
}

TEST_F(WebPageTest, RunawayTimerHandlerIsEnded) {
  testsupport::ManualClock clock;
  loadHtml("<script>var after = ''; setTimeout(function(){ for(;;){} }, 10);"
           "setTimeout(function(){ after = 'ran'; }, 20);</script>");
  // Makes both timers due, the endless one first. The manual clock moves by only 50 ms, far below
  // the watchdog's 1000 ms, so the handler's limit has to be counted in real time for the second
  // timer to get its turn.
  clock.advance(0.05);
  EXPECT_EQ(eval("after"), "ran");
}

TEST_F(WebPageTest, EveryNavigationPassesTheDecisionWithItsType) {
  // Atomic, so the count holds even if the server calls its handler on a thread of its own.
  std::atomic<int> hits = 0;
  LoopbackHttpServer server([&hits](const LoopbackHttpServer::Request& request) {
    ++hits;
    // The title repeats the method and the body, so the page's title alone shows what was sent:
    // the field value "1 2" must come back as "form POST q=1+2".
    if (request.target == "/form" || request.method == "POST") {
      return html("<title>form " + request.method + " " + request.body + "</title>");
    }
    return html("<title>" + request.target + "</title>"
                "<a id='link' href='/next'>next</a>"
                "<form id='f' method='post' action='/form'><input name='q' value='1 2'>"
                "<input id='go' type='submit' value='Go'></form>");
  });
  std::vector<std::pair<std::string, WebNavigationType>> asked;
  // Set before the first load, so the host's own request is asked about as well and is the first
  // entry, of type Other.
  page_->shouldStartLoad = [&asked](const WebRequest& request, WebNavigationType type) {
    asked.emplace_back(request.url, type);
    return true;
  };
  load(server.url("/first"));
  ASSERT_TRUE(page_->clickElement("link"));
  ASSERT_TRUE(waitFor([&] { return finishedLoads(2); }));
  EXPECT_EQ(page_->title(), "/next");
  ASSERT_TRUE(page_->clickElement("go"));
  ASSERT_TRUE(waitFor([&] { return finishedLoads(3); }));
  EXPECT_EQ(page_->title(), "form POST q=1+2");
  // The page shown came from a POST, so reloading it sends the same body again and is reported as
  // FormResubmitted. The later reload, of a page that was fetched plainly, is reported as Reload.
  page_->reload();
  ASSERT_TRUE(waitFor([&] { return finishedLoads(4); }));
  EXPECT_EQ(page_->title(), "form POST q=1+2");
  page_->goBack();
  ASSERT_TRUE(waitFor([&] { return finishedLoads(5); }));
  EXPECT_EQ(page_->title(), "/next");
  page_->reload();
  ASSERT_TRUE(waitFor([&] { return finishedLoads(6); }));
  eval("location.href = '/scripted'");
  ASSERT_TRUE(waitFor([&] { return finishedLoads(7); }));
  EXPECT_EQ(page_->title(), "/scripted");

  // One entry per step above, in order: the host's load, the link, the submit button, the reload
  // of the form's answer, the step back, the plain reload and the script's change of location.
  const std::vector<WebNavigationType> want = {
      WebNavigationType::Other,      WebNavigationType::LinkClicked, WebNavigationType::FormSubmitted,
      WebNavigationType::FormResubmitted, WebNavigationType::BackForward, WebNavigationType::Reload,
      WebNavigationType::Other};
  // Fatal, because the loop below indexes asked by the length of want.
  ASSERT_EQ(asked.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(asked[i].first);
    EXPECT_EQ(asked[i].second, want[i]);
  }
  EXPECT_EQ(asked[1].first, server.url("/next"));
  // One request for each of the seven navigations: the step back and both reloads were fetched
  // from the server again.
  EXPECT_EQ(hits.load(), 7);
  EXPECT_EQ(count("fail"), 0u);
}

TEST_F(WebPageTest, AScriptsManyNavigationsAreOneNavigationAndOneDecision) {
  // Counts are what is checked: a busy machine must not end the storm's script first.
  WebEngineOptions untimed;
  untimed.watchdogMilliseconds = 0;
  untimed.scriptShareMilliseconds = 0;
  ASSERT_TRUE(WebEngine::configure(untimed));
  std::atomic<int> hits = 0;
  LoopbackHttpServer server([&hits](const LoopbackHttpServer::Request& request) {
    ++hits;
    if (request.method == "POST") return html("<title>posted " + request.body + "</title>");
    return html("<title>" + request.target + "</title><form id='f' method='post' action='/sent'>"
                "<input id='q' name='q' value='0'></form>");
  });
  std::vector<std::pair<std::string, WebNavigationType>> asked;
  page_->shouldStartLoad = [&asked](const WebRequest& request, WebNavigationType type) {
    asked.emplace_back(request.url, type);
    return true;
  };
  // Fewer forms: each one sent costs the script far more than setting location.
  const int n = 3'000;
  const int forms = 100;
  // Gives only the head of a script loop; the row adds the statement or block that it repeats.
  auto loop = [](int times) { return "for (var i = 0; i < " + std::to_string(times) + "; i++) "; };
  const std::string last = std::to_string(n - 1);
  struct Case {
    const char* why;
    std::string script;
    std::string url;  // where the one navigation goes, after /start
    WebNavigationType type;
    int hits;  // of the server, for that navigation
  };
  // With 3000 rounds the last i is 2999, so the last address set ends in /n2999 and the last
  // fragment is #h2999, which needs no request. In the history row even rounds step back and odd
  // ones forward. Nothing lies ahead of /start, so the steps back decide and the page ends at
  // /first.
  const Case kCases[] = {
      {"location set", loop(n) + "location.href = '/n' + i;", "/n" + last, WebNavigationType::Other, 1},
      {"fragments", loop(n) + "location.hash = 'h' + i;", "/start#h" + last, WebNavigationType::Other, 0},
      {"reloads", loop(n) + "location.reload();", "/start", WebNavigationType::Reload, 1},
      {"steps through history", loop(n) + "history.go(i % 2 ? 1 : -1);", "/first", WebNavigationType::BackForward, 1},
      {"a form sent", loop(forms) + "{ document.getElementById('q').value = i; document.getElementById('f').submit(); }", "/sent", WebNavigationType::FormSubmitted, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Two loads, so that /start has an entry behind it for the history row to go back to.
    load(server.url("/first"));
    load(server.url("/start"));
    // Forgets the decisions on the two loads above, so that what is counted below comes from the
    // row's script alone.
    asked.clear();
    const int hitsBefore = hits;
    const size_t finishes = count("finish");
    const size_t queued = RunLoop::main().pendingCount();
    eval(c.script);
    // Checked before the loop turns again, while a task for each navigation would still be waiting
    // and show up as thousands.
    EXPECT_LE(RunLoop::main().pendingCount(), queued + 2) << "the main loop was not handed a task per navigation";
    ASSERT_TRUE(waitFor([&] { return finishedLoads(finishes + 1); }));
    // The wait ends at the first finish. Running what is still pending gives a surplus navigation
    // the chance to show itself before the decisions are counted.
    RunLoop::main().runPending();
    ASSERT_EQ(asked.size(), 1u) << "one decision of the host's";
    EXPECT_EQ(asked[0].first, server.url(c.url));
    EXPECT_EQ(asked[0].second, c.type);
    EXPECT_EQ(page_->url(), server.url(c.url));
    EXPECT_EQ(hits - hitsBefore, c.hits);
    EXPECT_EQ(count("finish"), finishes + 1);
  }
  // Reads the page the last row left, so the form row has to stay last. Its rounds run from 0 to
  // 99, so the one form sent must carry 99.
  EXPECT_EQ(page_->title(), "posted q=" + std::to_string(forms - 1)) << "the last form sent is the one that went";
}

TEST_F(WebPageTest, RefusedNavigationHappensNotAndReportsNothing) {
  std::atomic<int> hits = 0;
  LoopbackHttpServer server([&hits](const LoopbackHttpServer::Request&) {
    ++hits;
    return html("<a id='tel' href='tel:95555'>call</a><a id='cmd' href='http://action:1964/'>close</a>");
  });
  load(server.url("/"));
  std::vector<std::string> refused;
  // Put in place only after the first page has loaded. It refuses clicks on links and lets other
  // navigations through.
  page_->shouldStartLoad = [&refused](const WebRequest& request, WebNavigationType type) {
    if (type == WebNavigationType::LinkClicked) {
      refused.push_back(request.url);
      return false;
    }
    return true;
  };
  const std::vector<std::string> before = events_;
  page_->clickElement("tel");
  page_->clickElement("cmd");
  // Waits for both decisions before the host's rule is replaced; a click decided later would meet
  // the new rule and not be recorded.
  ASSERT_TRUE(waitFor([&] { return refused.size() == 2; }));
  // A later load shows the refused ones left nothing behind.
  page_->shouldStartLoad = [](const WebRequest& request, WebNavigationType) { return !contains(request.url, "never"); };
  page_->loadRequest(get(server.url("/never")));
  loadHtml("<title>after</title>");
  EXPECT_EQ(refused, (std::vector<std::string>{"tel:95555", "http://action:1964/"}));
  // Two refused clicks and the refused request for /never add no entry at all, not even a start.
  EXPECT_EQ(events_.size(), before.size() + 2);  // only the HTML load's start and finish
  // The one hit is the first page; the request for /never was refused before it reached the
  // server.
  EXPECT_EQ(hits.load(), 1);
  EXPECT_EQ(page_->title(), "after");
}

TEST_F(WebPageTest, LoadsAPageWithItsSubresourcesAndCountsThem) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
    if (request.target == "/app.js") {
      LoopbackHttpServer::Response r;
      r.headers = {{"Content-Type", "application/javascript"}};
      // Writes down the document's state at the moment the file runs, so the check afterwards can
      // tell that it ran once the paragraph existed but before the load was complete.
      r.body = "document.getElementById('s').textContent = 'script ran:' + document.readyState;";
      return r;
    }
    if (request.target == "/style.css") {
      LoopbackHttpServer::Response r;
      r.body = "p { color: red }";
      return r;
    }
    if (request.target == "/missing.png") {
      LoopbackHttpServer::Response r;
      r.status = 404;
      return r;
    }
    return html("<head><title>Page</title><link rel='stylesheet' href='style.css'></head>"
                "<body><p id='s'>waiting</p><img id='img' src='/missing.png' onerror=\"this.alt='gone'\">"
                "<script src='app.js'></script>"
                "<script>window.onload = function () { document.title = 'loaded'; };</script></body>");
  });
  load(server.url("/index.htm"));
  EXPECT_EQ(eval("document.getElementById('s').textContent"), "script ran:interactive");
  EXPECT_EQ(eval("document.title"), "loaded");
  EXPECT_EQ(eval("document.getElementById('img').alt"), "gone");
  // The page, the style sheet, the picture and the script file. The inline script is not a
  // resource.
  EXPECT_EQ(started_.size(), 4u);
  EXPECT_EQ(started_.front(), server.url("/index.htm"));
  // Each resource that started must end exactly one way, so finished and failed together make up
  // the started ones.
  EXPECT_EQ(finished_.size() + failed_.size(), started_.size());
  EXPECT_EQ(failed_, (std::vector<std::string>{server.url("/missing.png")}));
  // A missing picture counts as a failed resource and fires its error handler, but the load of the
  // page still finishes.
  EXPECT_EQ(events_, (std::vector<std::string>{"start", "finish"}));
  EXPECT_FALSE(page_->isLoading());
  EXPECT_EQ(page_->url(), server.url("/index.htm"));
}

TEST_F(WebPageTest, GzipAnswersAreDecodedAndBrokenOnesFail) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
    std::string body = gzip("<title>packed 中文</title>");
    if (request.target == "/broken") {
      // Half of the stream has lost its end and the gzip trailer with the checksum and length, so
      // it cannot be decoded to completion.
      body = body.substr(0, body.size() / 2);
    }
    return html(body, {{"Content-Encoding", "gzip"}});
  });
  load(server.url("/packed"));
  EXPECT_EQ(page_->title(), "packed 中文");
  EXPECT_EQ(server.requests().front().header("Accept-Encoding").value_or(""), "gzip");
  page_->loadRequest(get(server.url("/broken")));
  ASSERT_TRUE(waitFor([&] { return count("fail -1016") == 1; }));
  EXPECT_EQ(page_->title(), "packed 中文");  // the page shown stays
}

TEST_F(WebPageTest, StoppedOrReplacedLoadIsNeverAFailure) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
    if (request.target == "/hang") {
      LoopbackHttpServer::Response r;
      // The server takes the request and does not answer, so such a load ends only when the page
      // stops or replaces it.
      r.action = LoopbackHttpServer::Response::Action::NeverAnswer;
      return r;
    }
    return html("<title>" + request.target + "</title>");
  });
  page_->loadRequest(get(server.url("/hang")));
  // Waits until the server has the request, so that the stop meets a load truly under way and not
  // one still waiting to be sent.
  ASSERT_TRUE(waitFor([&] { return page_->isLoading() && server.requests().size() == 1; }));
  page_->stopLoading();
  EXPECT_FALSE(page_->isLoading());
  page_->loadRequest(get(server.url("/hang")));
  ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2; }));
  load(server.url("/ok"));  // replaces the second hanging load
  EXPECT_EQ(page_->title(), "/ok");
  // Three loads started and one finished. The stopped and the replaced one add neither a finish
  // nor a failure.
  EXPECT_EQ(events_, (std::vector<std::string>{"start", "start", "start", "finish"}));
  // A connection refused is a real failure.
  uint16_t closedPort = 0;
  {
    // Opened only to be given a free port. The server is gone at the end of the block, so a
    // connection to that port is then refused.
    LoopbackHttpServer gone([](const LoopbackHttpServer::Request&) { return html(""); });
    closedPort = gone.port();
  }
  page_->loadRequest(get("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
  ASSERT_TRUE(waitFor([&] { return count("fail -1004") == 1; }));
}

TEST_F(WebPageTest, FragmentJumpsLoadNothingAndKeepHistory) {
  std::atomic<int> hits = 0;
  LoopbackHttpServer server([&hits](const LoopbackHttpServer::Request&) {
    ++hits;
    return html("<a id='jump' href='#part'>to part</a><p id='part'>part</p>");
  });
  std::vector<WebNavigationType> types;
  page_->shouldStartLoad = [&types](const WebRequest&, WebNavigationType type) {
    types.push_back(type);
    return true;
  };
  load(server.url("/page.htm"));
  // The counter lives in the page. It still answers after the jump and the step back, which shows
  // that the same document was kept throughout; a new one would have lost it.
  eval("var hashes = 0; window.addEventListener('hashchange', function () { hashes++; });");
  page_->clickElement("jump");
  // A jump within the page fetches nothing, yet it is reported as a finished load, and so is the
  // step back below.
  ASSERT_TRUE(waitFor([&] { return finishedLoads(2); }));
  EXPECT_EQ(page_->url(), server.url("/page.htm#part"));
  EXPECT_EQ(eval("location.hash"), "#part");
  EXPECT_TRUE(page_->canGoBack());
  page_->goBack();
  ASSERT_TRUE(waitFor([&] { return finishedLoads(3); }));
  EXPECT_EQ(page_->url(), server.url("/page.htm"));
  EXPECT_TRUE(page_->canGoForward());
  // One change for the jump to #part and one for the return to the address without a fragment.
  EXPECT_EQ(eval("hashes"), "2");
  EXPECT_EQ(hits.load(), 1);
  EXPECT_EQ(types, (std::vector<WebNavigationType>{WebNavigationType::Other, WebNavigationType::LinkClicked,
                                                   WebNavigationType::BackForward}));
}

TEST_F(WebPageTest, DialogsAskTheHostSynchronously) {
  std::vector<std::string> alerts;
  page_->onAlert = [&alerts](const std::string& message) { alerts.push_back(message); };
  page_->onConfirm = [](const std::string& message) { return message == "yes?"; };
  // The answers are stored while the script is still running, so confirm must have the host's
  // reply before it returns. Only the text "yes?" is agreed to.
  loadHtml("<script>alert('hi'); var a = confirm('yes?'), b = confirm('no?');</script>");
  EXPECT_EQ(alerts, (std::vector<std::string>{"hi"}));
  EXPECT_EQ(eval("a + ',' + b"), "true,false");
}

// A page served by one local server, and a second server on another port posing as a
// remote origin.
class WebPageOriginTest : public WebPageTest {
 protected:
  // The page sets two cookies, one of them hidden from scripts. Other targets answer with data and
  // set a third cookie, which makes it visible whether an answer's cookies were kept.
  static LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request) {
    if (request.target == "/page.htm") {
      return html("<title>page</title><p id='out'></p>", {{"Set-Cookie", "sid=abc; Path=/; HttpOnly"},
                                                          {"Set-Cookie", "seen=1; Path=/"}});
    }
    LoopbackHttpServer::Response r;
    // The header lets any origin read the answer. The cross-origin test still expects the page to
    // be refused, so the refusal does not depend on what the server allows.
    r.headers = {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", "*"},
                 {"Set-Cookie", "fromdata=1; Path=/"}};
    r.body = R"({"ERRORNO":"1","GRID0":["a|b"]})";
    return r;
  }

  // Both servers use the same scheme and host and differ in their port, which is enough to make
  // them two origins.
  LoopbackHttpServer own_{answer};
  LoopbackHttpServer other_{answer};

  std::vector<LoopbackHttpServer::Request> requestsTo(const LoopbackHttpServer& server, const std::string& target) {
    std::vector<LoopbackHttpServer::Request> out;
    for (const auto& request : server.requests()) {
      // The whole target must match, query included: "/reqreadmap" does not find
      // "/reqreadmap?a=1".
      if (request.target == target) {
        out.push_back(request);
      }
    }
    return out;
  }

  // Runs a script whose promise puts its outcome into #out, and waits for it.
  std::string settle(const std::string& promise) {
    // Needs /page.htm loaded, for its #out element. The text is cleared first so that an earlier
    // outcome is not taken for this one, and the prefix "ok:" or "error:" keeps even an empty
    // result from looking unsettled.
    eval("document.getElementById('out').textContent = ''; (" + promise +
         ").then(function (v) { document.getElementById('out').textContent = 'ok:' + v; },"
         "        function (e) { document.getElementById('out').textContent = 'error:' + e.message; });");
    std::string out;
    EXPECT_TRUE(waitFor([&] {
      out = eval("document.getElementById('out').textContent");
      return !out.empty();
    }));
    return out;
  }
};

TEST_F(WebPageOriginTest, FetchAndXhrReadTheirOwnOriginWithCookiesAndHeaders) {
  load(own_.url("/page.htm"));
  EXPECT_EQ(eval("document.cookie"), "seen=1");  // the HttpOnly one stays hidden
  // The whole way through: the fields go out as "Action=1001", the answer is parsed as JSON, and
  // the first item of GRID0 comes back as "a|b".
  EXPECT_EQ(settle("fetch('/reqxml', {method: 'POST', body: new URLSearchParams({Action: '1001'})})"
                   ".then(function (r) { return r.json(); }).then(function (j) { return j.GRID0[0]; })"),
            "ok:a|b");
  EXPECT_EQ(settle("new Promise(function (resolve, reject) {"
                   "  var x = new XMLHttpRequest(); x.open('GET', '/reqreadmap?a=1');"
                   "  x.onreadystatechange = function () { if (x.readyState === 4) resolve(x.status + ' ' + x.responseText.length); };"
                   "  x.onerror = function () { reject(new Error('xhr')); }; x.send(); })"),
            "ok:200 31");
  const auto posts = requestsTo(own_, "/reqxml");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].body, "Action=1001");
  EXPECT_EQ(posts[0].header("Content-Type").value_or(""), "application/x-www-form-urlencoded;charset=UTF-8");
  // A cookie hidden from scripts is still sent with requests. The third cookie is missing here
  // because it is the answer to this very request that sets it; the later GET carries all three.
  EXPECT_EQ(posts[0].header("Cookie").value_or(""), "sid=abc; seen=1");
  EXPECT_EQ(posts[0].header("Origin").value_or(""), "http://127.0.0.1:" + std::to_string(own_.port()));
  EXPECT_EQ(posts[0].header("Sec-Fetch-Site").value_or(""), "same-origin");
  const auto gets = requestsTo(own_, "/reqreadmap?a=1");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_FALSE(gets[0].header("Origin").has_value());  // a same-origin GET sends none
  EXPECT_EQ(gets[0].header("Cookie").value_or(""), "sid=abc; seen=1; fromdata=1");
  // The first page load came from the host, not from a page.
  EXPECT_EQ(requestsTo(own_, "/page.htm")[0].header("Sec-Fetch-Site").value_or(""), "none");
}

TEST_F(WebPageOriginTest, APageCannotReadAnotherOrigin) {
  // Without these cookies the later check that none was sent to the other origin would prove
  // nothing.
  load(other_.url("/page.htm"));  // the other origin keeps a cookie of its own
  load(own_.url("/page.htm"));
  const std::string remote = other_.url("/reqxml");
  EXPECT_EQ(settle("fetch('" + remote + "', {method: 'POST', body: 'Action=1001'}).then(function (r) { return r.text(); })"),
            "error:Failed to fetch: the answer of another origin cannot be read");
  // The page must learn nothing from the failed request: the status stays 0 and the text empty,
  // although the server answered with data.
  EXPECT_EQ(settle("new Promise(function (resolve, reject) { var x = new XMLHttpRequest();"
                   "  x.open('GET', '" + other_.url("/reqreadmap") + "');"
                   "  x.onload = function () { resolve(x.responseText); };"
                   "  x.onerror = function () { reject(new Error('status ' + x.status + ' [' + x.responseText + ']')); };"
                   "  x.send(); })"),
            "error:status 0 []");
  // A request a browser would have to ask about first is not sent at all.
  EXPECT_EQ(settle("fetch('" + other_.url("/json") + "', {method: 'POST', headers: {'Content-Type': 'application/json'},"
                   " body: '{}'})"),
            "error:Failed to fetch: cross-origin request refused");
  // The list is taken by target and not by method, so it also shows that no preliminary question
  // was sent there.
  EXPECT_TRUE(requestsTo(other_, "/json").empty());

  const auto sent = requestsTo(other_, "/reqxml");
  // This request did reach the other server. A plain text POST may be sent across origins; only
  // reading its answer is refused.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Origin").value_or(""), "http://127.0.0.1:" + std::to_string(own_.port()));
  // A site does not take the port into account, so another port on the same host is another origin
  // but still the same site.
  EXPECT_EQ(sent[0].header("Sec-Fetch-Site").value_or(""), "same-site");
  EXPECT_FALSE(sent[0].header("Cookie").has_value());
  // Cookies stay with their port.
  EXPECT_EQ(page_->cookies().cookies(WebUrl::parse(own_.url())->origin()).size(), 2u);
  // Still the two from its page: the third cookie, set by the answers to the page's cross-origin
  // requests, was not kept.
  EXPECT_EQ(page_->cookies().cookies(WebUrl::parse(other_.url())->origin()).size(), 2u);
  EXPECT_EQ(eval("document.cookie"), "seen=1");
}

}  // namespace
}  // namespace platform
