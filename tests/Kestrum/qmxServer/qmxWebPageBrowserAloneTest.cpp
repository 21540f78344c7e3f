// A real browser against the local HTTP server: a page served from the web-file cache, loaded
// through its signed address, posts a request that travels through a channel to the
// simulated broker and shows the answer in its DOM; a page of another origin gets nothing
// through, even while the browser holds the page cookie.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebSiteFiles.h"
#include "tools/broker-sim/BrokerServer.h"
#include "tools/broker-sim/FileService.h"

namespace {

// Writes what the request gave (or why it failed) into #answer.
constexpr const char* kShowAnswer =
    ".then(r => r.text()).then(t => { document.getElementById('answer').textContent = 'got ' + t; })"
    ".catch(e => { document.getElementById('answer').textContent = 'failed ' + e; });";

class qmxWebPageBrowserAloneTest : public testsupport::BrokerRoad {
 protected:
  void SetUp() override {
    if (!testsupport::HeadlessBrowser::available()) GTEST_SKIP() << "chromium is not installed";
    BrokerRoad::SetUp();
    brokersim::BrokerConfig config;
    config.kind = 2;
    trading_ = brokersim::BrokerServer::start(config);
    ASSERT_TRUE(trading_);
    QMXServerListDeal::initShareClass()->SetAddressInfo(2, address(*trading_));
    port_ = qmxlocalHTTPServer::getShareInstance(2)->port();
    ASSERT_NE(port_, 0);
  }

  // Puts a page into the web-file cache exactly as a download from the file service stores it.
  static void cachePage(const std::string& webPath, const std::string& html) {
    ASSERT_FALSE(
        testsupport::writeWebSiteFile(webPath.substr(1) + ".d", brokersim::FileService::storedFile(webPath, html))
            .empty());
  }

  // The DOM after the browser loaded `url`; the main queue is served meanwhile, as server
  // answers reach the local connections there.
  std::string browse(const std::string& url) {
    auto dom = std::async(std::launch::async, [url] { return testsupport::HeadlessBrowser::dumpDom(url, 8000); });
    serveUntil([&] { return dom.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0, 150);
    return dom.get().value_or("");
  }

  size_t requestsOf(uint16_t action) const { return trading_->requests(action).size(); }

  testsupport::LocalServerEnvironment servers_{app_};
  std::unique_ptr<brokersim::BrokerServer> trading_;
  uint16_t port_ = 0;
};

TEST_F(qmxWebPageBrowserAloneTest, SignedCachedPagePostsToTheBrokerAndShowsTheAnswer) {
  cachePage("/web/bridge.htm",
            std::string("<html><body><div id='answer'>waiting</div><script>"
                        "fetch('/reqxml?Action=1004', {method: 'POST', headers: {'Content-Type': "
                        "'application/x-www-form-urlencoded'}, body: 'Code=600000'})") +
                kShowAnswer + "</script></body></html>");
  const std::string pageUrl =
      qmxRequestSigner::signLocalUrl("http://127.0.0.1:" + std::to_string(port_) + "/web/bridge.htm");

  const std::string dom = browse(pageUrl);

  EXPECT_NE(dom.find("got {"), std::string::npos) << dom;
  EXPECT_NE(dom.find("\"ACTION\":\"1004\""), std::string::npos) << dom;
  EXPECT_NE(dom.find("\"ERRORNO\":\"0\""), std::string::npos) << dom;
  const auto received = trading_->requests(1004);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].field("Code").value_or(""), "600000");
  EXPECT_EQ(received[0].field("qmxreqfrom").value_or(""), "ios.webview");
}

TEST_F(qmxWebPageBrowserAloneTest, UnsignedPageLoadGetsNoCookieSoItsRequestsAreRefused) {
  cachePage("/web/bridge.htm", std::string("<html><body><div id='answer'>waiting</div><script>"
                                           "fetch('/reqxml?Action=1004', {method: 'POST', body: 'Code=1'})") +
                                   kShowAnswer + "</script></body></html>");
  const std::string dom = browse("http://127.0.0.1:" + std::to_string(port_) + "/web/bridge.htm");

  // Refused, and told why without anything secret in it.
  EXPECT_NE(dom.find("id=\"answer\">got 403 Forbidden: commands are taken only from a page this server served from "
                     "its signed address (with QMXREQUESTCRC)"),
            std::string::npos)
      << dom;
  EXPECT_EQ(requestsOf(1004), 0u);
}

TEST_F(qmxWebPageBrowserAloneTest, PageOfAnotherOriginGetsNothingThrough) {
  // The browser first opens the application's signed page (and so holds the page cookie,
  // which a same-site page of another port would send along), then tries every way a
  // foreign page has to reach the commands.
  cachePage("/web/bridge.htm", "<html><body>app page</body></html>");
  const std::string local = "http://127.0.0.1:" + std::to_string(port_);
  const std::string signedPage = qmxRequestSigner::signLocalUrl(local + "/web/bridge.htm");
  const std::string evilHtml =
      "<html><body><div id='answer'>waiting</div><div id='noCors'>waiting</div>"
      "<iframe name='sink' style='display:none'></iframe>"
      "<form id='f' method='POST' target='sink' action='" + local + "/reqxml?Action=1004'>"
      "<input name='Code' value='3'></form>"
      "<iframe id='app' src='" + signedPage + "'></iframe><script>"
      "document.getElementById('app').onload = () => {"
      "  fetch('" + local + "/reqxml?Action=1004', {method: 'POST', credentials: 'include', body: 'Code=1'})" +
      kShowAnswer +
      "  fetch('" + local + "/reqxml?Action=1004', {method: 'POST', mode: 'no-cors', credentials: 'include',"
      "    body: 'Code=2'}).then(() => { document.getElementById('noCors').textContent = 'sent'; });"
      "  document.getElementById('f').submit();"
      "};</script></body></html>";
  testsupport::LoopbackHttpServer evil([&](const testsupport::LoopbackHttpServer::Request&) {
    testsupport::LoopbackHttpServer::Response response;
    response.headers = {{"Content-Type", "text/html"}};
    response.body = evilHtml;
    return response;
  });
  ASSERT_NE(evil.port(), 0);

  const std::string dom = browse(evil.url("/evil.htm"));

  EXPECT_NE(dom.find("failed"), std::string::npos) << "the readable request was refused: " << dom;
  EXPECT_NE(dom.find("id=\"noCors\">sent"), std::string::npos) << "the blind requests went out: " << dom;
  EXPECT_EQ(requestsOf(1004), 0u) << "no request reached the broker";
}

}  // namespace
