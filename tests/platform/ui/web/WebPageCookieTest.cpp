// The app's own page and foreign pages on other loopback ports share one view's cookies: what
// the foreign pages set, by their answers' Set-Cookie and by document.cookie, never pushes
// out the cookies of the app's page, its session first among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

constexpr unsigned kWatchdogMilliseconds = 1000;
constexpr int kAppCookies = 20;  // its session and what its page sets

class WebPageCookieTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WebEngine::configure({kWatchdogMilliseconds})); }
  // A view of its own, so its cookie jar starts empty.
  void freshPage() {
    page_ = WebPage::create();
    finished_ = 0;
    failed_ = 0;
    page_->onLoadFinish = [this] { ++finished_; };
    page_->onLoadFail = [this](const WebError&) { ++failed_; };
  }

  bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(Clock::shared().after(60), done);
  }
  // The host loads `url` and waits until the page and what it loads are done.
  bool load(const std::string& url) {
    const int before = finished_;
    WebRequest request;
    request.url = url;
    page_->loadRequest(request);
    return waitFor([&] { return finished_ > before || failed_ > 0; }) && failed_ == 0;
  }
  std::vector<WebCookieJar::Cookie> cookiesOf(const std::string& url) const {
    return page_->cookies().cookies(WebUrl::parse(url)->origin());
  }

  std::shared_ptr<WebPage> page_;
  int finished_ = 0;
  int failed_ = 0;
};

TEST_F(WebPageCookieTest, ForeignPagesOnOtherPortsNeverPushOutTheAppsSession) {
  struct Case {
    const char* why;
    int imageServers;  // other ports the foreign page loads an image from
    int perImage;      // cookies each image's answer sets
    int byScript;      // cookies the foreign page sets through document.cookie
  };
  // Each foreign origin holding one fewer than the app is the spread that made the app's
  // origin the largest of its host.
  const Case kCases[] = {
      {"eight ports and the page each setting one fewer than the app", 8, kAppCookies - 1, kAppCookies - 1},
      {"the page setting 400 by script", 0, 0, 400},
      {"twelve ports setting 30 each and the page 400", 12, 30, 400},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    freshPage();
    std::vector<std::unique_ptr<LoopbackHttpServer>> images;
    std::string imageTags;
    for (int s = 0; s < c.imageServers; ++s) {
      images.push_back(std::make_unique<LoopbackHttpServer>([perImage = c.perImage, s](const LoopbackHttpServer::Request&) {
        Reply reply;
        for (int i = 0; i < perImage; ++i) {
          reply.headers.emplace_back("Set-Cookie", "i" + std::to_string(i) + "=" + std::to_string(s) + "; Path=/");
        }
        reply.headers.emplace_back("Content-Type", "image/png");
        reply.body = "not a picture";
        return reply;
      }));
      ASSERT_NE(images.back()->port(), 0);
      imageTags += "<img src='" + images.back()->url("/i.png") + "'>";
    }
    const std::string foreignPage = "<script>for (var i = 0; i < " + std::to_string(c.byScript) +
                                    "; i++) document.cookie = 'f' + i + '=1; Path=/';</script>" + imageTags;
    LoopbackHttpServer foreign([foreignPage](const LoopbackHttpServer::Request&) { return Reply::html(foreignPage); });
    const std::string appPage = "<script>for (var i = 1; i < " + std::to_string(kAppCookies) +
                                "; i++) document.cookie = 'a' + i + '=' + i + '; Path=/';</script>"
                                "<a id='away' href='" + foreign.url("/flood.htm") + "'>away</a>";
    LoopbackHttpServer app([appPage](const LoopbackHttpServer::Request& request) {
      if (request.target == "/app.htm") {
        return Reply::html(appPage, {{"Set-Cookie", "sid=s; Path=/; HttpOnly; SameSite=Strict"}});
      }
      return Reply::html("<p>checked</p>");
    });
    ASSERT_NE(foreign.port(), 0);
    ASSERT_NE(app.port(), 0);
    const std::string appRoot = app.url("/");
    page_->documentHasPowers = [appRoot](const WebPage::DocumentSource& source) { return hasPrefix(source.url, appRoot); };

    ASSERT_TRUE(load(app.url("/app.htm")));
    ASSERT_TRUE(page_->hasPowers());
    ASSERT_EQ(cookiesOf(appRoot).size(), static_cast<size_t>(kAppCookies));

    // The user follows the app's link to the foreign page, which floods while it loads.
    const int before = finished_;
    ASSERT_TRUE(page_->clickElement("away"));
    ASSERT_TRUE(waitFor([&] { return finished_ > before && page_->url() == foreign.url("/flood.htm"); }));
    EXPECT_FALSE(page_->hasPowers());
    for (const auto& server : images) {
      EXPECT_EQ(server->requests().size(), 1u);
    }
    EXPECT_FALSE(cookiesOf(foreign.url("/")).empty());

    // Back on the app's page, its session and every cookie it set go with its request.
    ASSERT_TRUE(load(app.url("/check")));
    const std::vector<LoopbackHttpServer::Request> seen = app.requests();
    ASSERT_EQ(seen.size(), 2u);
    std::string want = "sid=s";
    for (int i = 1; i < kAppCookies; ++i) {
      want += "; a" + std::to_string(i) + "=" + std::to_string(i);
    }
    EXPECT_EQ(seen[1].header("Cookie").value_or(""), want);
    const std::vector<WebCookieJar::Cookie> kept = cookiesOf(appRoot);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().name, "sid");
    EXPECT_TRUE(kept.front().httpOnly);
    EXPECT_EQ(page_->evaluateScript("document.cookie").find("sid="), std::string::npos);
    // Every port of the host is one site: the jar holds no more than a site may.
    EXPECT_LE(page_->cookies().size(), WebCookieJar::kMaxCookiesPerSite);
  }
}

// Whose each cookie is follows who it was set for: the host's own load and the page with
// powers for its own origin set the app's; a page without powers, or an answer from another
// port to a request of the app's page, sets a page's.
TEST_F(WebPageCookieTest, ACookieIsTheAppsOnlyWhenSetForThePageWithPowersOrByTheHost) {
  freshPage();
  auto answer = [](const std::string& cookie, const std::string& type, const std::string& body) {
    Reply reply;
    reply.headers = {{"Set-Cookie", cookie + "=1; Path=/"}, {"Content-Type", type}};
    reply.body = body;
    return reply;
  };
  LoopbackHttpServer other([&answer](const LoopbackHttpServer::Request& request) {
    if (request.target == "/page.htm") {
      return answer("nav", "text/html", "<script>document.cookie = 'fscript=1; Path=/';</script>");
    }
    const std::string name = request.target.substr(1, request.target.find('.') - 1);  // /cross.png: cross
    return answer(name, name == "cross" ? "image/png" : "text/html", "<p>" + name + "</p>");
  });
  ASSERT_NE(other.port(), 0);
  const std::string otherRoot = other.url("/");
  LoopbackHttpServer app([&answer, otherRoot](const LoopbackHttpServer::Request& request) {
    if (request.target == "/app.htm") {
      Reply reply = answer("sid", "text/html",
                           "<script>document.cookie = 'script=1; Path=/';"
                           "fetch('/data').then(function () { document.title = 'fetched'; });</script>"
                           "<img src='/own.png'><img src='" + otherRoot + "cross.png'>"
                           "<a id='away' href='" + otherRoot + "page.htm'>away</a><a id='hop' href='/hop'>hop</a>");
      reply.headers[0].second += "; HttpOnly";
      return reply;
    }
    if (request.target == "/hop") {
      Reply reply = Reply::redirect(otherRoot + "landed.htm");
      reply.headers.emplace_back("Set-Cookie", "hop=1; Path=/");
      return reply;
    }
    const std::string name = request.target.substr(1, request.target.find('.') - 1);
    return answer(name, name == "own" ? "image/png" : "application/json", "{}");
  });
  ASSERT_NE(app.port(), 0);
  const std::string appRoot = app.url("/");
  page_->documentHasPowers = [appRoot](const WebPage::DocumentSource& source) { return hasPrefix(source.url, appRoot); };

  ASSERT_TRUE(load(app.url("/app.htm")));
  ASSERT_TRUE(page_->hasPowers());
  ASSERT_TRUE(waitFor([&] { return page_->title() == "fetched"; }));
  int before = finished_;
  ASSERT_TRUE(page_->clickElement("away"));
  ASSERT_TRUE(waitFor([&] { return finished_ > before && page_->url() == other.url("/page.htm"); }));
  ASSERT_TRUE(load(app.url("/app.htm")));
  before = finished_;
  ASSERT_TRUE(page_->clickElement("hop"));
  ASSERT_TRUE(waitFor([&] { return finished_ > before && page_->url() == other.url("/landed.htm"); }));
  ASSERT_TRUE(load(other.url("/hosted.htm")));

  using Owner = WebCookieJar::Owner;
  struct Case {
    const char* why;
    std::string origin;
    const char* name;
    Owner want;
  };
  const Case kCases[] = {
      {"the answer to the host's load of the app's page", appRoot, "sid", Owner::App},
      {"document.cookie of the page with powers", appRoot, "script", Owner::App},
      {"its picture from its own origin", appRoot, "own", Owner::App},
      {"its fetch", appRoot, "data", Owner::App},
      {"a redirect on its own origin that its link followed", appRoot, "hop", Owner::App},
      {"its picture from another port", otherRoot, "cross", Owner::Page},
      {"the page its link led to on another port", otherRoot, "nav", Owner::Page},
      {"document.cookie of that page", otherRoot, "fscript", Owner::Page},
      {"where its link's redirect led", otherRoot, "landed", Owner::Page},
      {"the host's own load of another port", otherRoot, "hosted", Owner::App},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::vector<WebCookieJar::Cookie> cookies = cookiesOf(c.origin);
    const auto cookie = std::find_if(cookies.begin(), cookies.end(), [&](const auto& k) { return k.name == c.name; });
    ASSERT_NE(cookie, cookies.end());
    EXPECT_EQ(cookie->owner, c.want) << (c.want == Owner::App ? "the app's" : "a page's") << " expected";
  }
}

}  // namespace
}  // namespace platform
