/*
 * Builds the container before each test and afterwards clears the global boxes, their count and
 * the key window, so that nothing carries over. A test stores a page with cachePage, names it with
 * local() and calls open, which serves until the top page shows it; eval then reads from that
 * document. The delegate is shared with the test, which can inspect it or change its answers.
 */
#pragma once
// The web view container in a window, against the local servers of a broker road on
// loopback, with a delegate of the test's own kind.
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxHTTPWebView.h"
#include "platform/ui/Window.h"
#include "tests/support/BrokerRoad.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/WebSiteFiles.h"
#include "tools/broker-sim/FileService.h"

template <class Delegate>
class qmxHTTPWebViewFixture : public testsupport::BrokerRoad {
 protected:
  void SetUp() override {
    BrokerRoad::SetUp();
    port_ = qmxlocalHTTPServer::getShareInstance(2)->port();
    ASSERT_NE(port_, 0);
    window_ = platform::View::create<platform::Window>(platform::Rect(0, 0, 320, 568));
    web_ = platform::View::create<qmxHTTPWebView>(platform::Rect(0, 0, 320, 500));
    window_->addSubview(web_);
    web_->setQmxDelegate(delegate_);
  }

  void TearDown() override {
    // Walks a copy, so the loop holds even if removing a box changes the list.
    for (const auto& box : std::vector(g_ayMessageBox)) box->removeFromSuperview();
    g_ayMessageBox.clear();
    QMXMessageBoxCount = 0;
    // Null when SetUp stopped at the port check, as TearDown still runs then.
    if (web_) {
      web_->closeAllHTTPWebView();
      web_->removeFromSuperview();
    }
    web_.reset();
    platform::Window::setKeyWindow(nullptr);
    window_.reset();
    BrokerRoad::TearDown();
  }

  // webPath needs its leading slash: "/web/home.htm" is stored as "web/home.htm.d".
  static void cachePage(const std::string& webPath, const std::string& html) {
    ASSERT_FALSE(
        testsupport::writeWebSiteFile(webPath.substr(1) + ".d", brokersim::FileService::storedFile(webPath, html))
            .empty());
  }
  std::string local(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::shared_ptr<qmxUIWebView> top() const { return web_->getCurWebView(); }
  std::string eval(const std::string& script) const {
    return top() ? top()->stringByEvaluatingJavaScriptFromString(script) : std::string();
  }
  // The top page shows a document whose URL holds `part` and is done loading.
  bool shows(const std::string& part) const {
    auto page = top();
    return page && page->page().url().find(part) != std::string::npos && !page->isLoading();
  }
  // Choose a part that the page already shown lacks, since shows() cannot tell the two apart
  // otherwise.
  bool open(const std::string& url, const std::string& part) {
    web_->setWebURL(url);
    return serveUntil([&] { return shows(part); });
  }

  // Declared first, so it is destroyed after the members below.
  testsupport::LocalServerEnvironment servers_{app_};
  uint16_t port_ = 0;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<qmxHTTPWebView> web_;
  std::shared_ptr<Delegate> delegate_ = std::make_shared<Delegate>();
};
