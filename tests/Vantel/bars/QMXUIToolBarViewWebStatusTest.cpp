// The status road end to end: a page of the application, served by the local server and
// shown in the web view container, sends command 1901; the container writes the tab status
// file and posts the status notification; the bottom page bar shows the page's status
// image, and the plain image again when the status goes back to 0. A foreign page's
// command on another loopback port changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Kestrum/base/qmxListFile.h"
#include "tests/Vantel/foundation/qmxHTTPWebViewFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using platform::Value;

class OfferLog : public qmxHTTPWebViewDelegate {
 public:
  std::optional<int64_t> qmxWebView_withMsg(qmxHTTPWebView&, const std::string& url, const platform::WebRequest*,
                                            int64_t) override {
    offered.push_back(url);
    return std::nullopt;
  }
  std::vector<std::string> offered;
};

class QMXUIToolBarViewWebStatusTest : public qmxHTTPWebViewFixture<OfferLog> {
 protected:
  void SetUp() override {
    qmxHTTPWebViewFixture::SetUp();
    savedSkin_ = g_nSkinType.load();
    g_nSkinType = 0;
    g_pQMXTabBarProfile.reset();
    QMXCSystermConfig::initShareClass();
    writeImage("home.png", 0.1);
    writeImage("quote.png", 0.3);
    writeImage("quote+3.png", 0.9);
    platform::Array pages;
    for (const char* item : {"10001|home.png||Home", "10002|quote.png||Quote", "10004|home.png||News"})
      pages.push_back(Value(platform::Dictionary{{"qmxToolbarItem", Value(item)}}));
    const platform::Dictionary profile{{"qmxToolbar", Value(std::move(pages))}};
    ASSERT_TRUE(SetDictByListName(&profile, QMXTabBarProfile::kBlackListName));
    bar_ = platform::View::create<QMXUIToolBarView>();
    window_->addSubview(bar_);
    bar_->setFrame(platform::Rect(0, 519, 320, 49));
  }
  void TearDown() override {
    bar_.reset();
    g_pQMXTabBarProfile.reset();
    QMXCSystermConfig::freeShareClass();
    g_nSkinType = savedSkin_;
    qmxHTTPWebViewFixture::TearDown();
  }
  void writeImage(const std::string& name, double level) {
    const auto image = platform::Image::withColor(platform::Color::white(level), {30, 30}, 2);
    const platform::Data png = image->pngData();
    app_.writeBundleFile("image/" + name.substr(0, name.rfind('.')) + "@2x.png", std::string(png.begin(), png.end()));
  }
  // The grey level of the quote page's button as it shows unchecked; -1 without an image.
  int quoteLevel() const {
    auto button = bar_->buttonAt(1);
    return button && button->noImage() ? button->noImage()->pixelAt(0, 0).r : -1;
  }

  std::shared_ptr<QMXUIToolBarView> bar_;
  int savedSkin_ = 0;
};

constexpr int kPlain = 76;    // 0.3 of 255
constexpr int kStatus = 230;  // 0.9 of 255

TEST_F(QMXUIToolBarViewWebStatusTest, APagesStatusCommandShowsAndClearsTheStatusImage) {
  cachePage("/web/tabs.htm", "<html><head><title>Tabs</title></head><body>"
                             "<a id='on' href='http://action:1901/?tab2=3'>on</a>"
                             "<a id='off' href='http://action:1901/?tab2=0'>off</a></body></html>");
  ASSERT_EQ(quoteLevel(), kPlain);
  ASSERT_TRUE(open(local("/web/tabs.htm"), "tabs.htm"));

  ASSERT_TRUE(top()->page().clickElement("on"));
  ASSERT_TRUE(serveUntil([&] { return quoteLevel() != kPlain; })) << g_pQMXTabBarProfile->ayTabBarItem()[1]->nStatus();
  EXPECT_EQ(quoteLevel(), kStatus);
  EXPECT_EQ(g_pQMXTabBarProfile->ayTabBarItem()[1]->nStatus(), 3);
  EXPECT_EQ(g_pQMXTabBarProfile->ayTabBarItem()[0]->nStatus(), 0);

  ASSERT_TRUE(top()->page().clickElement("off"));
  ASSERT_TRUE(serveUntil([&] { return quoteLevel() != kStatus; }));
  EXPECT_EQ(quoteLevel(), kPlain);
  EXPECT_EQ(g_pQMXTabBarProfile->ayTabBarItem()[1]->nStatus(), 0);
}

TEST_F(QMXUIToolBarViewWebStatusTest, AForeignPagesStatusCommandChangesNothing) {
  testsupport::LoopbackHttpServer evil([](const testsupport::LoopbackHttpServer::Request&) {
    return testsupport::LoopbackHttpServer::Response::html(
        "<html><head><title>Evil</title></head><body><a id='on' href='http://action:1901/?tab2=3'>on</a></body></html>");
  });
  ASSERT_TRUE(open(evil.url("/evil.htm"), "evil.htm"));
  ASSERT_TRUE(top()->page().clickElement("on"));
  ASSERT_TRUE(serveUntil([&] {
    for (const auto& url : delegate_->offered)
      if (url == "http://action:1901/?tab2=3") return true;
    return false;
  }));
  EXPECT_EQ(quoteLevel(), kPlain);
  EXPECT_EQ(g_pQMXTabBarProfile->ayTabBarItem()[1]->nStatus(), 0);
}

}  // namespace
