// What the page's bounds cost an ordinary page's script: the same work (rows of quotes
// filtered, formatted with padding, joined, sorted, written as JSON, text replaced, a small
// typed array) run in a page, whose
// bootstrap caps the built-ins, and in a bare script context without the caps. Both go
// through the engine's entries (limits, promise jobs, memory sampling) alike; the ratio of
// the two is the caps' cost. Entry measures one tiny entry into a page's script (the entry's
// own bookkeeping and the run of its promise jobs).
//
// PageLoad measures what all the page's bounds cost an ordinary page loaded from a server on
// 127.0.0.1, as the app's own pages come: the demo page with its style sheet (0) and a page of
// 1 MB of table rows with a script (1), each fetched, run, laid out at a phone's width and
// its load ended, under the engine's default options (bounds 1) and with every bound off
// (bounds 0): fetched bytes and queued fetches, cookies (each reply sets one), script time
// and memory, layout. Between them, the defaults with one family off: the fetch bounds (2),
// the script memory budget (3), the script time bounds (4), the layout bounds (5).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebScriptContext.h"
#include "bench/qmxLayoutBounds.h"

namespace {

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

void BM_Entry(benchmark::State& state) {
  auto page = loadedPage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(page->evaluateScript("1"));
  }
}
BENCHMARK(BM_Entry);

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
  }
  if (mode == 0 || mode == 5) {
    qmxWithoutLayoutBounds(options);
  }
  return options;
}

void BM_PageLoad(benchmark::State& state) {
  const std::string web = std::string(QMX_DEMO_BUNDLE_DIR) + "/../web/";
  FileServer server({{"/qmxdemo.htm", fileText(web + "qmxdemo.htm")},
                     {"/qmxdemo.css", fileText(web + "qmxdemo.css")},
                     {"/rows.htm", rowsPage(size_t{1} << 20)}});
  if (!server.ok()) return state.SkipWithError("no server");
  const std::string url = server.url(state.range(0) == 0 ? "/qmxdemo.htm" : "/rows.htm");
  platform::WebEngine::configure(boundsOf(state.range(1)));
  for (auto _ : state) {
    auto page = platform::WebPage::create();
    bool finished = false;
    bool failed = false;
    page->onLoadFinish = [&finished] { finished = true; };
    page->onLoadFail = [&failed](const platform::WebError&) { failed = true; };
    platform::WebRequest request;
    request.url = url;
    page->loadRequest(request);
    platform::RunLoop::main().runUntil(platform::Clock::shared().after(30), [&] { return finished || failed; });
    if (!finished) return state.SkipWithError("the page did not load");
    benchmark::DoNotOptimize(page->contentSize(320));
  }
  platform::WebEngine::configure({});
}
BENCHMARK(BM_PageLoad)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})->ArgNames({"page", "bounds"})->Unit(benchmark::kMillisecond);

}  // namespace
