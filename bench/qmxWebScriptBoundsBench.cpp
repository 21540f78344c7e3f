// What the page's bounds cost an ordinary page's script: the same work (rows of quotes
// filtered, formatted with padding, joined, sorted, written as JSON, text replaced, a small
// typed array) run in a page, whose
// bootstrap caps the built-ins, and in a bare script context without the caps. Both go
// through the engine's entries (limits, promise jobs, memory sampling) alike; the ratio of
// the two is the caps' cost; OrdinaryText does the same for text work through the built-ins
// capped by their input's size (sorting by locale, splitting, matching and replacing by pattern
// literals written in the loop, case, keys, normalizing, formatting numbers).
// OrdinaryTextAgainstBare and OrdinaryScriptAgainstBare run the two sides in pairs in one
// run and print both and their ratio; DefiningAgainstBare does so for properties defined and
// prototypes set. Entry measures one tiny entry into a page's script (the entry's
// own bookkeeping and the run of its promise jobs); PageContextSetup what making a page's
// context costs, part by part (the bare context, the caps, the warm-up).
//
// PageLoad measures what all the page's bounds cost an ordinary page loaded from a server on
// 127.0.0.1, as the app's own pages come: the demo page with its style sheet (0) and a page of
// 1 MB of table rows with a script (1), each fetched, run, laid out at a phone's width and
// its load ended, under the engine's default options (bounds 1) and with every bound off
// (bounds 0): fetched bytes and queued fetches, cookies (each reply sets one), script time
// and memory, the caps on built-in calls, layout. Between them, the defaults with one family
// off: the fetch bounds (2), the script memory budget (3), the script time bounds (4), the
// layout bounds (5). PageLoadAgainstUnbounded loads each page in sequences with every bound
// and with none in one run, idle turns after each load (and for the demo page, pauses
// besides), and prints both and their ratio.
//
// BuiltInAtItsCap measures each built-in refused by its input's size at the largest input of
// its worst kind that it still takes under the default bounds (found first, by doubling and
// halving): the time of one call and the process's peak growth during it (peak_MB). A cap
// holds where that time is about scriptBuiltInMilliseconds or less and the growth is about
// the allocation limit or less.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebScriptBootstrap.h"
#include "platform/ui/web/WebScriptContext.h"
#include "bench/qmxLayoutBounds.h"
#include "bench/qmxPairedFigures.h"

namespace {

using qmxbench::median;
using qmxbench::microseconds;
using qmxbench::timed;

const char* const kWork = R"JS(
function work() {
  const rows = [];
  for (let i = 0; i < 200; i++) rows.push({ code: String(600000 + i), price: 10 + i / 100, change: (i % 7) - 3 });
  const shown = rows.filter(r => r.change >= 0)
                    .map(r => r.code.padStart(8, " ") + " " + r.price.toFixed(2).padEnd(8, "0"));
  const text = shown.join("\n");
  const bytes = new Uint8Array(256);
  bytes.fill(1);
  const sorted = rows.slice().sort((a, b) => b.price - a.price).map(r => r.price);
  const line = "-".repeat(40);
  const index = Array.from({ length: 16 }, (v, i) => i).concat([1]);
  const json = JSON.stringify(rows.slice(0, 50));
  const cleaned = text.replace(/\s+/g, " ").replaceAll("-", "+").concat(line);
  return text.length + sorted.length + line.length + index.length + new Array(8).fill(0).length + bytes[3] +
         json.length + cleaned.length;
}
)JS";

std::shared_ptr<platform::WebPage> loadedPage() {
  auto page = platform::WebPage::create();
  bool finished = false;
  page->onLoadFinish = [&finished] { finished = true; };
  page->loadHTMLString("<p>quotes</p>");
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(10), [&] { return finished; });
  page->onLoadFinish = nullptr;
  return page;
}

void BM_OrdinaryScript_CappedPage(benchmark::State& state) {
  auto page = loadedPage();
  page->evaluateScript(kWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(page->evaluateScript("work()"));
  }
}
BENCHMARK(BM_OrdinaryScript_CappedPage);

void BM_OrdinaryScript_BareContext(benchmark::State& state) {
  auto context = platform::WebScriptContext::create();
  context->evaluate(kWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(context->evaluate("work()"));
  }
}
BENCHMARK(BM_OrdinaryScript_BareContext);

// Text work of an ordinary page through the built-ins capped by their input's size.
const char* const kTextWork = R"JS(
const price = new Intl.NumberFormat("en", { minimumFractionDigits: 2 });
function textWork() {
  const names = [];
  for (let i = 0; i < 200; i++) names.push("Stock \u00e9" + ((i * 7919) % 1000) + ",SZ," + i);
  const sorted = names.slice().sort((a, b) => a.localeCompare(b));
  let n = 0;
  for (const line of sorted) {
    const fields = line.split(",");
    n += fields[0].toLowerCase().normalize().length + encodeURIComponent(fields[1]).length;
    n += Object.keys({ code: fields[2], name: fields[0] }).length + fields[0].match(/\d+/)[0].length;
    n += line.split(/,/).length + line.lastIndexOf(",") + price.format(fields[2] / 7).length + line.toUpperCase().length;
    n += line.replace(/\s+/g, " ").length + line.replace(",", ";").length;
  }
  return n;
}
)JS";

void BM_OrdinaryText_CappedPage(benchmark::State& state) {
  auto page = loadedPage();
  page->evaluateScript(kTextWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(page->evaluateScript("textWork()"));
  }
}
BENCHMARK(BM_OrdinaryText_CappedPage);

void BM_OrdinaryText_BareContext(benchmark::State& state) {
  auto context = platform::WebScriptContext::create();
  context->evaluate(kTextWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(context->evaluate("textWork()"));
  }
}
BENCHMARK(BM_OrdinaryText_BareContext);


// The same work in a page and in a bare context, in pairs, in turns (which goes first
// alternates), on a machine others load as well: the minimum and median of each side over
// the same run, and their ratios (page over bare). The time reported is the page's.
void timePairs(benchmark::State& state, const char* work, const char* call) {
  auto page = loadedPage();
  page->evaluateScript(work);
  auto bare = platform::WebScriptContext::create();
  bare->evaluate(work);
  qmxbench::pairsInTurns(
      state, "page", [&] { return timed([&] { benchmark::DoNotOptimize(page->evaluateScript(call)); }); }, "bare",
      [&] { return timed([&] { benchmark::DoNotOptimize(bare->evaluate(call)); }); });
}

void BM_OrdinaryTextAgainstBare(benchmark::State& state) { timePairs(state, kTextWork, "textWork()"); }
BENCHMARK(BM_OrdinaryTextAgainstBare)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The ordinary text work's parts one by one, each over the same 200 lines, in pairs as above
// (the last, a pattern made from strings, is not part of it).
const char* const kTextCases = R"JS(
const lines = [];
for (let i = 0; i < 200; i++) lines.push("Stock \u00e9" + ((i * 7919) % 1000) + ",SZ," + i + ",  12.5  ");
const cents = new Intl.NumberFormat("en", { minimumFractionDigits: 2 });
const textCases = [
  ["match by a pattern literal", () => { let n = 0; for (const s of lines) n += s.match(/\d+/)[0].length; return n; }],
  ["localeCompare in a sort", () => lines.slice().sort((a, b) => a.localeCompare(b)).length],
  ["Object.keys", () => { let n = 0; for (const s of lines) n += Object.keys({ code: s, name: s }).length; return n; }],
  ["normalize", () => { let n = 0; for (const s of lines) n += s.normalize().length + s.normalize("NFD").length; return n; }],
  ["split by a string", () => { let n = 0; for (const s of lines) n += s.split(",").length; return n; }],
  ["split by a pattern literal", () => { let n = 0; for (const s of lines) n += s.split(/,/).length; return n; }],
  ["replace by a pattern literal", () => {
    let n = 0;
    for (const s of lines) n += s.replace(/\s+/g, " ").length + s.replace(/(\d+)/, "<$1>").length;
    return n;
  }],
  ["replace by a string", () => { let n = 0; for (const s of lines) n += s.replace(",", ";").replaceAll(",", ";").length; return n; }],
  ["case", () => { let n = 0; for (const s of lines) n += s.toLowerCase().length + s.toUpperCase().length; return n; }],
  ["encode, search, format", () => {
    let n = 0;
    for (const s of lines) n += encodeURIComponent(s).length + s.lastIndexOf(",") + cents.format(s.length / 7).length;
    return n;
  }],
  ["a pattern made from strings", () => { let n = 0; for (const s of lines) n += new RegExp(",", "g").lastIndex + s.length; return n; }],
];
function textCase(i) { let n = 0; for (let k = 0; k < 5; ++k) n += textCases[i][1](); return n; }
)JS";

// The case of a table the benchmark's argument names, labelled with its name, in pairs.
void timeCase(benchmark::State& state, const char* cases, const std::string& table, const std::string& run) {
  const std::string at = std::to_string(state.range(0));
  auto bare = platform::WebScriptContext::create();
  bare->evaluate(cases);
  state.SetLabel(bare->evaluate(table + "[" + at + "][0]"));
  timePairs(state, cases, (run + "(" + at + ")").c_str());
}

void BM_TextCaseAgainstBare(benchmark::State& state) { timeCase(state, kTextCases, "textCases", "textCase"); }
BENCHMARK(BM_TextCaseAgainstBare)->DenseRange(0, 10)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Properties defined and prototypes set, as a library's setup does: the caps watch these for
// a change to the patterns' prototype, which a split's kept copy relies on.
const char* const kDefining = R"JS(
class Base {}
function defining() {
  let n = 0;
  for (let i = 0; i < 200; i++) {
    const o = { a: i };
    Object.defineProperty(o, "x", { value: i, configurable: true, writable: true });
    Object.setPrototypeOf(o, Base.prototype);
    n += o.x + o.a;
  }
  return n;
}
)JS";

void BM_DefiningAgainstBare(benchmark::State& state) { timePairs(state, kDefining, "defining()"); }
BENCHMARK(BM_DefiningAgainstBare)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OrdinaryScriptAgainstBare(benchmark::State& state) { timePairs(state, kWork, "work()"); }
BENCHMARK(BM_OrdinaryScriptAgainstBare)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The ordinary script work's parts one by one, over the same 200 rows, in pairs as above.
const char* const kScriptCases = R"JS(
const rows = [];
for (let i = 0; i < 200; i++) rows.push({ code: String(600000 + i), price: 10 + i / 100, change: (i % 7) - 3 });
const text = rows.map(r => r.code + "  -  " + r.price).join("\n");
const scriptCases = [
  ["padStart, toFixed, padEnd", () => rows.map(r => r.code.padStart(8, " ") + " " + r.price.toFixed(2).padEnd(8, "0")).length],
  ["join", () => rows.map(r => r.code).join("\n").length],
  ["typed array fill", () => new Uint8Array(256).fill(1)[3]],
  ["sort by a function", () => rows.slice().sort((a, b) => b.price - a.price).length],
  ["repeat", () => "-".repeat(40).length],
  ["Array.from, concat", () => Array.from({ length: 16 }, (v, i) => i).concat([1]).length],
  ["new Array().fill", () => new Array(8).fill(0).length],
  ["JSON.stringify of 50 rows", () => JSON.stringify(rows.slice(0, 50)).length],
  // A text made anew each time, as the work's is: the engine keeps the last replacement of the
  // same string by the same pattern, which the caps' wrapper does not reach.
  ["replace by a pattern", () => { let n = 0; for (const k of [1, 2]) n += (text + k).replace(/\s+/g, " ").length; return n; }],
  ["replaceAll by a string", () => { let n = 0; for (const k of [1, 2]) n += (text + k).replaceAll("-", "+").length; return n; }],
  // Each makes its answer through the arrays' species, which is the capped constructor.
  ["map, filter, slice of small arrays",
   () => { let n = 0; for (let i = 0; i < 20; ++i) n += [i, 1, 2].map(x => x).filter(x => x).slice(1).length; return n; }],
];
function scriptCase(i) { let n = 0; for (let k = 0; k < 20; ++k) n += scriptCases[i][1](); return n; }
)JS";

void BM_ScriptCaseAgainstBare(benchmark::State& state) { timeCase(state, kScriptCases, "scriptCases", "scriptCase"); }
BENCHMARK(BM_ScriptCaseAgainstBare)->DenseRange(0, 10)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the JSON quick path's walk costs where it gives up last: a table whose walk stops at
// its step limit, against the same table with a boxed number where the walk looks first (it
// gives up at once), both then counted as they are written; in a page, in turns, with the
// ratio of the two (the walk's own share on top of the full path).
const char* const kJsonGivingUp = R"JS(
const walked = [];
for (let i = 0; i < 512; i++) walked.push({ code: 600000 + i, price: 10 + i / 100, change: (i % 7) - 3 });
const refused = walked.concat([new Number(1)]);
walked.push(1);
function jsonOf(value) { let n = 0; for (let k = 0; k < 5; ++k) n += JSON.stringify(value).length; return n; }
)JS";

void BM_JsonWalkGivingUpAgainstNoWalk(benchmark::State& state) {
  auto page = loadedPage();
  page->evaluateScript(kJsonGivingUp);
  auto evaluated = [&page](const char* call) {
    return [&page, call] { return timed([&] { benchmark::DoNotOptimize(page->evaluateScript(call)); }); };
  };
  qmxbench::pairsInTurns(state, "walked", evaluated("jsonOf(walked)"), "unwalked", evaluated("jsonOf(refused)"));
}
BENCHMARK(BM_JsonWalkGivingUpAgainstNoWalk)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Entry(benchmark::State& state) {
  auto page = loadedPage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(page->evaluateScript("1"));
  }
}
BENCHMARK(BM_Entry);

// An entry's cost in a page that has entered many times within the share's window against
// one in a page that has hardly entered, both in one run, in turns: the share's accounting
// should cost the busy page no more per entry.
void BM_EntryOfABusyPageAgainstAQuietOne(benchmark::State& state) {
  auto busy = loadedPage();
  auto quiet = loadedPage();
  for (int i = 0; i < 20'000; ++i) busy->evaluateScript("1");
  auto entered = [](platform::WebPage& page) {
    return [&page] { return timed([&] { benchmark::DoNotOptimize(page.evaluateScript("1")); }); };
  };
  qmxbench::pairsInTurns(state, "busy", entered(*busy), "quiet", entered(*quiet));
}
BENCHMARK(BM_EntryOfABusyPageAgainstAQuietOne)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The main thread's processor time, which other processes on a busy machine do not lengthen.
double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Making a page's context under the default bounds, as far as the part given: a bare context
// (0), the calls through which the caps read the bounds (1), the caps run (2), the warm-up
// after them (3). A part's cost is its row less the one before. The time is the main thread's
// processor time (the engine's compilers work on threads of their own meanwhile); wall_us is
// the wall time.
void BM_PageContextSetup(benchmark::State& state) {
  platform::WebEngine::configure({});
  const int64_t part = state.range(0);
  double wall = 0;
  for (auto _ : state) {
    const double cpu0 = threadSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    auto context = platform::WebScriptContext::create();
    bool ran = true;
    if (part >= 1) context->defineBoundsCalls();
    if (part >= 2) ran = context->evaluateOwnCode(platform::webScriptBootstrapCaps(), "qmx:bootstrap");
    if (part >= 3 && ran) ran = context->evaluateOwnCode(platform::webScriptWarmUp(), "qmx:warm-up");
    wall += microseconds(std::chrono::steady_clock::now() - t0);
    state.SetIterationTime(threadSeconds() - cpu0);
    if (!ran) return state.SkipWithError("the caps or the warm-up did not complete");
    context.reset();
  }
  state.counters["wall_us"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageContextSetup)->DenseRange(0, 3)->ArgName("part")->UseManualTime()->Unit(benchmark::kMicrosecond);

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string rowsPage(size_t bytes) {
  std::string html = "<title>rows</title><table id='t'>";
  for (size_t i = 0; html.size() < bytes; ++i) {
    html += "<tr><td class='code'>" + std::to_string(600000 + i % 1000) + "</td><td>12.34</td><td>+0.56%</td></tr>";
  }
  return html + "</table><script>document.title = document.getElementsByTagName('tr').length + ' rows';</script>";
}

// Serves fixed files on 127.0.0.1, one request per connection, each reply setting a cookie.
class FileServer {
 public:
  explicit FileServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FileServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool ok() const { return port_ != 0; }

 private:
  void serve() {
    for (;;) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
      }
      const size_t start = head.find(' ') + 1;
      const std::string path = head.substr(start, head.find(' ', start) - start);
      const auto file = files_.find(path.substr(0, path.find('?')));
      const std::string body = file == files_.end() ? "" : file->second;
      const std::string type = path.find(".css") != std::string::npos ? "text/css" : "text/html";
      std::string reply = std::string(file == files_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                          "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nSet-Cookie: seen" + std::to_string(++replies_ % 8) + "=1; Path=/" +
                          "\r\nConnection: close\r\n\r\n" + body;
      for (size_t sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(client);
    }
  }

  std::map<std::string, std::string> files_;
  int fd_ = -1;
  uint16_t port_ = 0;
  unsigned replies_ = 0;
  std::thread thread_;
};

platform::WebEngineOptions boundsOf(int64_t mode) {
  platform::WebEngineOptions options;
  if (mode == 0 || mode == 2) {
    options.fetchPageBytes = 0;
    options.fetchPerPage = 0;
  }
  if (mode == 0 || mode == 3) {
    options.scriptMemoryBytes = 0;
  }
  if (mode == 0 || mode == 4) {
    options.watchdogMilliseconds = 0;
    options.scriptShareMilliseconds = 0;
    options.scriptBuiltInMilliseconds = 0;
  }
  if (mode == 0 || mode == 5) {
    qmxWithoutLayoutBounds(options);
  }
  return options;
}

std::map<std::string, std::string> servedFiles() {
  const std::string web = std::string(QMX_DEMO_BUNDLE_DIR) + "/../web/";
  return {{"/qmxdemo.htm", fileText(web + "qmxdemo.htm")},
          {"/qmxdemo.css", fileText(web + "qmxdemo.css")},
          {"/rows.htm", rowsPage(size_t{1} << 20)}};
}

// One page loaded from the url under the options: fetched, run, laid out at a phone's
// width, its load ended. False when it did not load.
bool loadOnce(const std::string& url, const platform::WebEngineOptions& options) {
  platform::WebEngine::configure(options);
  auto page = platform::WebPage::create();
  bool finished = false;
  bool failed = false;
  page->onLoadFinish = [&finished] { finished = true; };
  page->onLoadFail = [&failed](const platform::WebError&) { failed = true; };
  platform::WebRequest request;
  request.url = url;
  page->loadRequest(request);
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(30), [&] { return finished || failed; });
  if (!finished) return false;
  benchmark::DoNotOptimize(page->contentSize(320));
  return true;
}

void BM_PageLoad(benchmark::State& state) {
  FileServer server(servedFiles());
  if (!server.ok()) return state.SkipWithError("no server");
  const std::string url = server.url(state.range(0) == 0 ? "/qmxdemo.htm" : "/rows.htm");
  const platform::WebEngineOptions options = boundsOf(state.range(1));
  for (auto _ : state) {
    if (!loadOnce(url, options)) return state.SkipWithError("the page did not load");
  }
  platform::WebEngine::configure({});
}
BENCHMARK(BM_PageLoad)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})->ArgNames({"page", "bounds"})->Unit(benchmark::kMillisecond);

// What all the bounds cost a page's load, both sides in one run: the same page loaded in a
// sequence under the default options and in one with every bound off, in turns (which goes
// first alternates), on a machine others load as well. Each sequence begins with nothing made
// ahead: its first load is asked for at once, as by an app that loads its page in the turn it
// starts (or changes the options); a second first load follows a start with a view made and
// idle turns before the load is asked for, in which its context is made ahead. Each load is
// followed by idle turns of the main loop, as a user's navigation has them, in which the next
// page's context is made ahead. The next load is asked for once that context is made and the
// pause has passed since the last load ended (or, for a second first load, since the view was
// made). With no pause (0), it is asked for as soon as the context is made, which is later on
// the bounded side (its caps are set up, about 2 ms): any wait before a load slows it on this
// machine, even one in which the process sleeps, so the two sides' loads differ by the wait
// as well as by the bounds. A pause of 5 ms, longer than either side's making, asks for both
// sides' loads after the same wait; one of 50 ms is a user reading a page before asking for
// the next.
// The minimum and median of each side's later loads and the medians of its first loads, and
// their ratios (bounded over unbounded); the time reported is the bounded side's later loads.
constexpr int kLoadsInSequence = 5;

// Turns of the main loop with nothing else to do, until the next page's context is made and
// the pause has passed since `from`.
void idleTurns(std::chrono::steady_clock::time_point from, std::chrono::microseconds pause) {
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(5),
                                     [] { return platform::WebScriptContext::hasSpare(); });
  const double left = microseconds(from + pause - std::chrono::steady_clock::now()) / 1e6;
  if (left > 0) {
    platform::RunLoop::main().runUntil(platform::Clock::shared().after(left), [] { return false; });
  }
}

void BM_PageLoadAgainstUnbounded(benchmark::State& state) {
  FileServer server(servedFiles());
  if (!server.ok()) return state.SkipWithError("no server");
  const std::string url = server.url(state.range(0) == 0 ? "/qmxdemo.htm" : "/rows.htm");
  const std::chrono::microseconds pause{state.range(1) * 1000};
  const platform::WebEngineOptions bounded;
  const platform::WebEngineOptions unbounded = boundsOf(0);
  std::vector<double> with;
  std::vector<double> without;
  std::vector<double> withFirst;
  std::vector<double> withoutFirst;
  std::vector<double> withFirstAfterIdle;
  std::vector<double> withoutFirstAfterIdle;
  bool boundedFirst = true;
  bool loaded = true;
  // Loads by whose end the next page's context was made already, in the waits of the load.
  double madeDuringLoad = 0;
  auto timed = [&loaded, &url, &madeDuringLoad, pause](const platform::WebEngineOptions& options) {
    const auto t0 = std::chrono::steady_clock::now();
    loaded = loadOnce(url, options) && loaded;
    const auto ended = std::chrono::steady_clock::now();
    const double us = microseconds(ended - t0);
    madeDuringLoad += platform::WebScriptContext::hasSpare() ? 1 : 0;
    idleTurns(ended, pause);
    return us;
  };
  // One sequence of loads under the options: its first (asked for at once, then after an idle
  // start), then the rest.
  auto sequence = [&timed, pause](const platform::WebEngineOptions& options, std::vector<double>& first,
                                  std::vector<double>& firstAfterIdle, std::vector<double>& rest) {
    platform::WebScriptContext::dropSpare();
    first.push_back(timed(options));
    platform::WebScriptContext::dropSpare();
    platform::WebEngine::configure(options);
    platform::WebPage::create();  // the app's view, made as it starts
    idleTurns(std::chrono::steady_clock::now(), pause);
    firstAfterIdle.push_back(timed(options));
    double sum = 0;
    for (int i = 1; i < kLoadsInSequence; ++i) {
      const double us = timed(options);
      rest.push_back(us);
      sum += us;
    }
    return sum / (kLoadsInSequence - 1);
  };
  for (auto _ : state) {
    double b = 0;
    if (boundedFirst) b = sequence(bounded, withFirst, withFirstAfterIdle, with);
    sequence(unbounded, withoutFirst, withoutFirstAfterIdle, without);
    if (!boundedFirst) b = sequence(bounded, withFirst, withFirstAfterIdle, with);
    state.SetIterationTime(b / 1e6);
    boundedFirst = !boundedFirst;
  }
  platform::WebScriptContext::dropSpare();
  platform::WebEngine::configure({});
  if (!loaded) return state.SkipWithError("a page did not load");
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  qmxbench::reportPairs(state, "bounded", with, "unbounded", without);
  state.counters["first_bounded_med_us"] = median(withFirst);
  state.counters["first_unbounded_med_us"] = median(withoutFirst);
  state.counters["first_ratio_med"] = ratio(median(withFirst), median(withoutFirst));
  state.counters["first_idle_bounded_med_us"] = median(withFirstAfterIdle);
  state.counters["first_idle_unbounded_med_us"] = median(withoutFirstAfterIdle);
  state.counters["first_idle_ratio_med"] = ratio(median(withFirstAfterIdle), median(withoutFirstAfterIdle));
  state.counters["made_during_load"] =
      ratio(madeDuringLoad, static_cast<double>(with.size() + without.size() + withFirst.size() + withoutFirst.size() +
                                                withFirstAfterIdle.size() + withoutFirstAfterIdle.size()));
}
BENCHMARK(BM_PageLoadAgainstUnbounded)
    ->Args({0, 0})
    ->Args({1, 0})
    ->ArgNames({"page", "pause_ms"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The pauses, not the loads, take a paused run's time: a fixed count of rounds (each twelve
// loads) keeps each to half a minute at most.
BENCHMARK(BM_PageLoadAgainstUnbounded)
    ->Args({0, 5})
    ->Args({0, 50})
    ->ArgNames({"page", "pause_ms"})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Each built-in's worst input of size n, and its call. Refused inputs throw a RangeError up
// front; the search for the largest one taken runs those taken, hence its time.
const char* const kWorstInputs = R"JS(
var made = 0;
var worst = [
  ["normalize, marks out of order", n => "a" + "\u0301".repeat(n) + "\u0316".repeat(n), s => s.normalize("NFC")],
  ["normalize, eighteen characters each", n => "\uFDFA".repeat(n), s => s.normalize("NFKD")],
  ["normalize, runs of 32 marks", n => ("a" + "\u0301".repeat(16) + "\u0316".repeat(16)).repeat(n), s => s.normalize()],
  ["localeCompare, marks out of order",
   n => ["a" + "\u0301".repeat(n) + "\u0316".repeat(n), "a" + "\u0316".repeat(n) + "\u0301".repeat(n)],
   p => p[0].localeCompare(p[1])],
  ["localeCompare, CJK", n => ["\u4e00".repeat(n), "\u4e00".repeat(n) + "y"], p => p[0].localeCompare(p[1])],
  ["Intl.Collator compare, marks out of order",
   n => ["a" + "\u0301".repeat(n) + "\u0316".repeat(n), "a" + "\u0316".repeat(n) + "\u0301".repeat(n)],
   p => new Intl.Collator("en").compare(p[0], p[1])],
  ["toLocaleUpperCase, German sharp s", n => "\u00df".repeat(n), s => s.toLocaleUpperCase("de")],
  ["toUpperCase, three letters each", n => "\u0390".repeat(n), s => s.toUpperCase()],
  ["toLowerCase, dotted I", n => "\u0130".repeat(n), s => s.toLowerCase()],
  ["Intl.Segmenter segment, words", n => "x ".repeat(n),
   s => new Intl.Segmenter("en", { granularity: "word" }).segment(s).containing(s.length - 1)],
  ["Intl.ListFormat format, 32 long strings", n => Array(32).fill("x".repeat(n)), a => new Intl.ListFormat("en").format(a)],
  ["Intl.ListFormat formatToParts, many items", n => Array(n).fill("x"), a => new Intl.ListFormat("en").formatToParts(a)],
  ["Intl.getCanonicalLocales, many locales", n => Array(n).fill("en"), a => Intl.getCanonicalLocales(a)],
  ["Object.keys of a string", n => "x".repeat(n), s => Object.keys(s)],
  ["Object.entries of an array", n => new Array(n).fill(0), a => Object.entries(a)],
  ["Object.getOwnPropertyDescriptors of a string", n => "x".repeat(n), s => Object.getOwnPropertyDescriptors(s)],
  ["Object.assign of a string", n => "x".repeat(n), s => Object.assign({}, s)],
  ["Object.freeze of a String object", n => "x".repeat(n), s => Object.freeze(new String(s))],
  ["encodeURIComponent, CJK", n => "\u4e00".repeat(n), s => encodeURIComponent(s)],
  ["escape, CJK", n => "\u4e00".repeat(n), s => escape(s)],
  ["split into letters, CJK", n => "\u4e00".repeat(n), s => s.split("")],
  ["split by a pattern with a group, CJK", n => "\u4e00".repeat(n), s => s.split(/(.)/u)],
  ["match letter by letter, CJK", n => "\u4e00".repeat(n), s => s.match(/./gu)],
  ["Array.from, CJK", n => "\u4e00".repeat(n), s => Array.from(s)],
  ["lastIndexOf, a needle the hash matches everywhere, CJK",
   n => ["\u4e00".repeat(2 * n), "\u4e00".repeat(n - 2) + "\u4dff\u4e01"], p => p[0].lastIndexOf(p[1])],
  ["localeCompare, U+FDFA differing at the last level", n => ["a" + "\uFDFA".repeat(n), "A" + "\uFDFA".repeat(n)],
   p => p[0].localeCompare(p[1])],
  ["Intl.Collator compare, U+FDFA differing at the last level", n => ["a" + "\uFDFA".repeat(n), "A" + "\uFDFA".repeat(n)],
   p => new Intl.Collator("en").compare(p[0], p[1])],
  ["Intl.Segmenter segment, Chinese words", n => "\u4e2d\u6587\u5b57\u8bcd".repeat(n),
   s => new Intl.Segmenter("zh", { granularity: "word" }).segment(s).containing(s.length - 1)],
  ["Intl.NumberFormat format, an exponent far down", n => "1e-" + n,
   s => new Intl.NumberFormat("en", { notation: "compact" }).format(s)],
  ["Intl.NumberFormat formatRange, an exponent far down", n => "1e-" + n,
   s => new Intl.NumberFormat("en", { notation: "compact" }).formatRange(s, "1")],
  // A source of its own each time: the engine keeps compiled patterns by their source.
  ["RegExp, string properties", n => "\\p{RGI_Emoji}".repeat(n), s => new RegExp(s + "|" + ++made, "v").test("a")],
  ["RegExp, set classes", n => "[\\p{Any}--a]".repeat(n), s => new RegExp(s + "|" + ++made, "v").test("a")],
];
function taken(row, n) {
  let input;
  try { input = row[1](n); } catch (e) { return false; }
  try { row[2](input); return true; } catch (e) { if (e instanceof RangeError) return false; throw e; }
}
function capOf(row) {
  let lo = 1;
  if (!taken(row, lo)) return 0;
  let hi = 2;
  while (hi < 2 ** 31 && taken(row, hi)) { lo = hi; hi *= 2; }
  for (let i = 0; i < 5; ++i) {
    const mid = Math.floor((lo + hi) / 2);
    if (taken(row, mid)) lo = mid; else hi = mid;
  }
  return lo;
}
)JS";

size_t peakBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return static_cast<size_t>(std::stoull(line.substr(6))) << 10;
  }
  return 0;
}
size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

void BM_BuiltInAtItsCap(benchmark::State& state) {
  // The default caps, without the memory budget, which the search's garbage would reach.
  platform::WebEngineOptions options;
  options.scriptAllocationBytes = options.scriptMemoryBytes / 4;
  options.scriptMemoryBytes = 0;
  options.watchdogMilliseconds = 0;
  options.scriptShareMilliseconds = 0;
  platform::WebEngine::configure(options);
  auto page = loadedPage();
  page->evaluateScript(kWorstInputs);
  const std::string row = "worst[" + std::to_string(state.range(0)) + "]";
  state.SetLabel(page->evaluateScript(row + "[0]"));
  const std::string cap = page->evaluateScript("var cap = capOf(" + row + "); cap");
  if (cap == "0" || cap.empty()) return state.SkipWithError("nothing taken");
  page->evaluateScript("var input = " + row + "[1](cap); 0");
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = residentBytes();
    std::ofstream("/proc/self/clear_refs") << "5";
    benchmark::DoNotOptimize(page->evaluateScript(row + "[2](input), 0"));
    peak = std::max(peak, peakBytes() - std::min(peakBytes(), before));
  }
  state.counters["cap_n"] = std::stod(cap);
  state.counters["peak_MB"] = static_cast<double>(peak >> 20);
  platform::WebEngine::configure({});
}
BENCHMARK(BM_BuiltInAtItsCap)->DenseRange(0, 31)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
