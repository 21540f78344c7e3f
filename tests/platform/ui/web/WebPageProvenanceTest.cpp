// Where a navigation comes from and what a document may do, against real servers on two
// loopback origins ("127.0.0.1" and "localhost" are different sites): reload and history
// keep the initiator of their entry, a redirect chain stays cross-site once a hop was, only
// markup is run as a page, and a script that outlived its document reaches nothing of the
// next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/LoopbackHttpServer.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Response;

// Leaves every field but the URL at its default. No initiator is named, so the navigation counts
// as the host's own, which the redirect checks below build on.
WebRequest get(const std::string& url) {
  WebRequest request;
  request.url = url;
  return request;
}

std::string pathOf(const LoopbackHttpServer::Request& request) {
  // Without a '?', find gives npos and substr returns the whole target; "/doc?x" gives "/doc".
  return request.target.substr(0, request.target.find('?'));
}

// The same server under the other site name.
std::string otherSite(const LoopbackHttpServer& server, const std::string& path) {
  // The port stays the same and just the host name changes, so the request reaches the same server
  // while the page sees another site.
  return "http://localhost:" + std::to_string(server.port()) + path;
}

class WebPageProvenanceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WebEngine::configure({1000}));
    page_ = WebPage::create();
    page_->onLoadFinish = [this] { ++finishes_; };
    // Lets every navigation through and keeps a copy of the request, so a test can look afterwards
    // at what each decision was told.
    page_->shouldStartLoad = [this](const WebRequest& request, WebNavigationType) {
      asked_.push_back(request);
      return true;
    };
  }

  void TearDown() override { WebEngine::configure({}); }

  bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(Clock::shared().after(60), done);
  }
  // n is the total since SetUp, not a number of further loads: finishes_ is never reset, so each
  // wait in a test passes the next higher count.
  bool waitForLoads(int n) {
    return waitFor([&] { return finishes_ >= n; });
  }
  // The requests a server received for one path.
  static std::vector<LoopbackHttpServer::Request> requestsFor(const LoopbackHttpServer& server,
                                                              const std::string& path) {
    // Keeps the order of the server's own list, which lets a test match visits to its steps by
    // index; the query plays no part in the match.
    std::vector<LoopbackHttpServer::Request> out;
    for (const auto& request : server.requests()) {
      if (pathOf(request) == path) out.push_back(request);
    }
    return out;
  }

  std::shared_ptr<WebPage> page_;
  int finishes_ = 0;
  std::vector<WebRequest> asked_;
};

TEST_F(WebPageProvenanceTest, ReloadAndHistoryKeepTheInitiatorOfTheirEntry) {
  // Declared before home, whose handler builds its link from this server's port.
  LoopbackHttpServer foreign([](const LoopbackHttpServer::Request& request) {
    if (pathOf(request) == "/b") {
      // The strict cookie is set on the first visit, so the later visits to /b have one that could
      // be sent. Without it, its absence there would show nothing.
      return Reply::html("<title>B</title><a id='next' href='/b2'>n</a>", {{"Set-Cookie", "s=1; SameSite=Strict"}});
    }
    return Reply::html("<title>B2</title>");
  });
  LoopbackHttpServer home([&](const LoopbackHttpServer::Request&) {
    return Reply::html("<title>A</title><a id='go' href='" + otherSite(foreign, "/b") + "'>go</a>");
  });
  page_->loadRequest(get(home.url("/a")));
  ASSERT_TRUE(waitForLoads(1));
  ASSERT_TRUE(page_->clickElement("go"));
  ASSERT_TRUE(waitForLoads(2));
  ASSERT_EQ(page_->title(), "B");

  // The script asking for the reload belongs to the foreign document itself, so judging by the
  // current document would make this same-origin. The entry was opened from home, and that must
  // decide.
  page_->evaluateScript("location.reload()");
  ASSERT_TRUE(waitForLoads(3));
  ASSERT_TRUE(page_->clickElement("next"));
  ASSERT_TRUE(waitForLoads(4));
  page_->evaluateScript("history.back()");
  ASSERT_TRUE(waitForLoads(5));
  ASSERT_EQ(page_->title(), "B");

  const auto visits = requestsFor(foreign, "/b");
  ASSERT_EQ(visits.size(), 3u);
  const char* const kWhy[] = {"the link", "the reload", "back"};
  for (size_t i = 0; i < visits.size(); ++i) {
    SCOPED_TRACE(kWhy[i]);
    EXPECT_EQ(visits[i].header("Sec-Fetch-Site").value_or(""), "cross-site");
    EXPECT_FALSE(visits[i].header("Cookie")) << "a strict cookie never goes with another site's navigation";
  }
  // The decision hears the initiator of the entry too.
  const auto reload = std::find_if(asked_.begin() + 2, asked_.end(), [](const WebRequest& r) { return hasSuffix(r.url, "/b"); });
  // The search skips the first two decisions, /a and the clicked link, so the first match is the
  // reload. "/b2" does not end in "/b" and cannot match.
  ASSERT_NE(reload, asked_.end());
  ASSERT_TRUE(reload->initiator);
  EXPECT_EQ(reload->initiator->serialize(), "http://127.0.0.1:" + std::to_string(home.port()));
  // A link inside the foreign site is its own business.
  const auto b2 = requestsFor(foreign, "/b2");
  ASSERT_EQ(b2.size(), 1u);
  EXPECT_EQ(b2[0].header("Sec-Fetch-Site").value_or(""), "same-origin");
  // The cookie does arrive here, which shows that it was stored and that the visits above went
  // without it because it was held back.
  EXPECT_EQ(b2[0].header("Cookie").value_or(""), "s=1");
}

TEST_F(WebPageProvenanceTest, ARedirectChainStaysCrossSiteOnceAHopWas) {
  // Each server's handler needs the other's address, so this one is filled in once both exist.
  // Home's handler holds it by reference and reads it when /r is requested, which must come after
  // the assignment.
  std::string viaForeign;
  LoopbackHttpServer home([&](const LoopbackHttpServer::Request& request) {
    if (pathOf(request) == "/setup") return Reply::html("<title>set</title>", {{"Set-Cookie", "k=1; SameSite=Strict"}});
    if (pathOf(request) == "/r") return Reply::redirect(viaForeign);
    return Reply::html("<title>final</title>");
  });
  LoopbackHttpServer foreign([&](const LoopbackHttpServer::Request&) { return Reply::redirect(home.url("/final")); });
  viaForeign = otherSite(foreign, "/x");
  page_->loadRequest(get(home.url("/setup")));
  ASSERT_TRUE(waitForLoads(1));
  page_->loadRequest(get(home.url("/r")));
  // The whole chain /r, /x, /final ends in one finished load, so the total rises from 1 to 2.
  ASSERT_TRUE(waitForLoads(2));
  ASSERT_EQ(page_->title(), "final");

  struct Hop {
    const LoopbackHttpServer* server;
    const char* path;
    const char* site;
    bool cookie;
  };
  // The last row is the point: /final is on the same host as /setup, which set the cookie, yet the
  // hop through the foreign site keeps it cross-site and without the cookie.
  const Hop kHops[] = {{&home, "/r", "none", true}, {&foreign, "/x", "cross-site", false},
                       {&home, "/final", "cross-site", false}};
  for (const Hop& hop : kHops) {
    SCOPED_TRACE(hop.path);
    const auto seen = requestsFor(*hop.server, hop.path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Sec-Fetch-Site").value_or(""), hop.site);
    EXPECT_EQ(seen[0].header("Cookie").has_value(), hop.cookie);
  }
  // Each hop is decided knowing the chain that led to it; the host began it.
  ASSERT_GE(asked_.size(), 4u);
  const WebRequest& last = asked_.back();
  EXPECT_EQ(last.url, home.url("/final"));
  EXPECT_EQ(last.linkText, home.url("/final"));
  // The chain lists the URLs passed through, oldest first, without the one now being asked for.
  EXPECT_EQ(last.redirectChain, (std::vector<std::string>{home.url("/r"), viaForeign}));
  EXPECT_FALSE(last.initiator);

  // Shown again, the entry is still where the foreign hop sent it: the URL is asked for
  // directly, with the chain that chose it, and stays cross-site.
  const auto showAgain = [&](const char* how, const std::function<void()>& go, int loads) {
    // A fatal assertion in here leaves the lambda, not the test, so the steps after it still run.
    SCOPED_TRACE(how);
    const size_t before = requestsFor(home, "/final").size();
    go();
    ASSERT_TRUE(waitForLoads(loads));
    const auto seen = requestsFor(home, "/final");
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().header("Sec-Fetch-Site").value_or(""), "cross-site");
    EXPECT_FALSE(seen.back().header("Cookie"));
    EXPECT_EQ(asked_.back().url, home.url("/final"));
    EXPECT_EQ(asked_.back().redirectChain, (std::vector<std::string>{home.url("/r"), viaForeign}));
    EXPECT_EQ(requestsFor(foreign, "/x").size(), 1u) << "the redirects are not taken again";
  };
  showAgain("reload", [&] { page_->reload(); }, 3);
  // Going back to /setup is the fourth load, which makes the forward step after it the fifth.
  page_->goBack();
  ASSERT_TRUE(waitForLoads(4));
  EXPECT_EQ(page_->title(), "set");
  showAgain("forward", [&] { page_->goForward(); }, 5);
}

TEST_F(WebPageProvenanceTest, OnlyMarkupIsParsedAsAPage) {
  // The title tells the outcomes apart: "ran" if the markup was parsed but its script did not run,
  // "ran too" if both happened, empty if neither did.
  const std::string body = "<title>ran</title><script>document.title='ran too'</script>";
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
    LoopbackHttpServer::Response response;
    const std::string query = request.target.substr(request.target.find('?') + 1);
    // The query carries the type: "/doc?text_html" is answered as "text/html". For "none" the
    // handler sets no header at all.
    if (query != "none") response.headers = {{"Content-Type", replaceAll(query, "_", "/")}};
    response.body = body;
    return response;
  });
  struct Case {
    const char* type;  // "_" for "/"; "none": no Content-Type
    bool runs;
  };
  const Case kCases[] = {{"text_html", true},         {"application_xhtml+xml", true}, {"none", true},
                         {"application_json", false}, {"text_plain", false},           {"text_javascript", false},
                         {"application_octet-stream", false}};
  int loads = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    page_->loadRequest(get(server.url(std::string("/doc?") + c.type)));
    ASSERT_TRUE(waitForLoads(++loads));
    if (c.runs) {
      EXPECT_EQ(page_->title(), "ran too");
    } else {
      EXPECT_EQ(page_->title(), "") << "shown as text, never run";
      // The source must come back whole, tags included, as the text of the body.
      EXPECT_EQ(page_->evaluateScript("document.body.textContent"), body);
    }
  }
}

TEST_F(WebPageProvenanceTest, AScriptThatOutlivesItsDocumentReachesNothingOfTheNext) {
  std::vector<std::string> calls;
  // Added to the page once, before any load, yet the script of /next can call it too: it belongs
  // to the page and not to one document.
  page_->addNativeFunction("hostEcho", [&calls](const std::vector<std::string>& args) -> std::optional<std::string> {
    calls.push_back(args.empty() ? std::string() : args[0]);
    return "echo";
  });
  LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
    if (pathOf(request) == "/next") {
      return Reply::html("<title>Next</title><script>hostEcho('next:' + document.cookie)</script>",
                       {{"Set-Cookie", "sid=secret"}});
    }
    // It leaves, waits in a dialog while the next document arrives, then tries that one.
    return Reply::html(
        "<title>Old</title><script>"
        "location.href = '/next';"
        "var ok = confirm('wait');"
        "var got = String(hostEcho('old:' + document.cookie));"
        "document.title = 'owned ' + got;"
        "document.body.appendChild(document.createElement('p')).id = 'planted';"
        "location.href = '/elsewhere';"
        "</script>");
  });
  bool confirmed = false;
  // Runs inside the old script's confirm() call. Holding the answer back until /next has loaded
  // means that the rest of the old script runs when its document is already gone.
  page_->onConfirm = [&](const std::string&) {
    // The nested wait of a dialog: the next document is committed meanwhile.
    EXPECT_TRUE(waitFor([&] { return page_->title() == "Next" && !page_->isLoading(); }));
    confirmed = true;
    return true;
  };
  page_->loadRequest(get(server.url("/old")));
  ASSERT_TRUE(waitFor([&] { return confirmed && !page_->isLoading(); }));
  // Gives anything the old script may have queued, such as its second navigation, a turn to happen
  // before the checks look for it.
  RunLoop::main().runPending();

  EXPECT_EQ(calls, (std::vector<std::string>{"next:sid=secret"})) << "the old script got no native function";
  EXPECT_EQ(page_->title(), "Next");
  EXPECT_EQ(page_->evaluateScript("String(document.getElementById('planted'))"), "null");
  EXPECT_TRUE(requestsFor(server, "/elsewhere").empty());
  EXPECT_TRUE(hasSuffix(page_->url(), "/next"));
  // The new document's own functions work.
  EXPECT_EQ(page_->evaluateScript("hostEcho('later')"), "echo");
}

}  // namespace
}  // namespace platform
