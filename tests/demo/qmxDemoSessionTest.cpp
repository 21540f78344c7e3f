// The demo application's session, played in-process step by step against the simulated
// broker on loopback: what the servers received from the user's touches and keys, the
// pictures the steps wrote, and a step that fails ending the run with status 1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vantel/foundation/QMXUIMessageBox.h"
#include "demo/qmxDemoApp.h"
#include "demo/qmxDemoBrokers.h"
#include "demo/qmxDemoProtocol.h"
#include "demo/qmxDemoScreens.h"
#include "demo/qmxDemoSession.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "tests/support/TempFolder.h"

namespace {

brokersim::BrokerServer* serverOf(qmxDemoApp& app, int kind) {
  if (!app.brokers()) return nullptr;
  for (const auto& server : app.brokers()->servers())
    if (server.kind == kind) return server.server.get();
  return nullptr;
}

// Quote requests for the demo page's one stock (the page's own "/reqxml" ones among them).
size_t stockQuoteRequests(brokersim::BrokerServer& quotes) {
  size_t n = 0;
  for (const auto& request : quotes.requests(qmxdemo::kQuoteListAction))
    if (request.field("StockCode")) ++n;
  return n;
}

class qmxDemoSessionTest : public ::testing::Test {
 protected:
  qmxDemoOptions options(bool tablet = false, int skin = 0) const {
    qmxDemoOptions o;
    o.home = home_.path();
    o.tablet = tablet;
    o.skin = skin;
    return o;
  }

  // Plays steps until the one named (not played) or the end.
  static void playUntil(qmxDemoApp& app, const std::string& before) {
    while (app.session() && !app.session()->done()) {
      const auto& names = qmxDemoSession::stepNames();
      if (app.session()->results().size() < names.size() && names[app.session()->results().size()] == before) return;
      if (!app.playStep()) return;
    }
  }

  testsupport::TempFolder home_;
};

TEST_F(qmxDemoSessionTest, TheUsersTouchesAndKeysReachTheServersAndEveryStepIsPictured) {
  qmxDemoApp app(options());
  ASSERT_TRUE(app.start());
  auto* quotes = serverOf(app, qmxdemo::kQuoteServerKind);
  auto* trading = serverOf(app, qmxdemo::kTradeServerKind);
  ASSERT_TRUE(quotes && trading);

  playUntil(app, "news");
  const size_t pageRequestsBefore = stockQuoteRequests(*quotes);
  while (app.playStep()) {
  }
  qmxDemoSession& session = *app.session();
  ASSERT_FALSE(session.failed()) << session.results().back().name << ": " << session.results().back().text;
  ASSERT_EQ(session.results().size(), qmxDemoSession::stepNames().size());

  // The scroll made the grid ask for a window further down the list.
  bool laterWindow = false;
  for (const auto& request : quotes->requests(qmxdemo::kQuoteListAction)) {
    const auto start = request.field(qmxdemo::kStartPosField);
    if (start && platform::intValue(*start) > 0) laterWindow = true;
  }
  EXPECT_TRUE(laterWindow) << "no window request with StartPos above 0";
  // The scroll step's line and the grid's page tip tell of the same window.
  for (const auto& step : session.results()) {
    if (step.name != "scroll") continue;
    const auto numberAfter = [&](const std::string& mark) -> int64_t {
      const size_t at = step.text.find(mark);
      return at == std::string::npos ? -1 : platform::intValue(step.text.substr(at + mark.size()));
    };
    EXPECT_GT(numberAfter("holds rows "), 1) << step.text;
    EXPECT_EQ(numberAfter("当前第"), numberAfter("holds rows ")) << step.text;
  }

  // The order carries what was typed on the stock keyboard, for the stock stepped to.
  const auto orders = trading->requests(qmxdemo::kOrderAction);
  ASSERT_EQ(orders.size(), 1u);
  ASSERT_TRUE(app.screens()->currentStock());
  EXPECT_EQ(orders[0].field("Price"), "12.34");
  EXPECT_EQ(orders[0].field("Amount"), "1000");
  EXPECT_EQ(orders[0].field("StockCode"), app.screens()->currentStock()->code);
  EXPECT_EQ(orders[0].field("Direction"), "B");
  ASSERT_TRUE(app.screens()->lastOrder());
  EXPECT_TRUE(platform::contains(app.screens()->lastOrder()->message, "委托已提交"));

  // The news page's own script posted "/reqxml", which the quotes channel carried.
  EXPECT_EQ(stockQuoteRequests(*quotes), pageRequestsBefore + 1);

  // Every step changed the screen: each picture differs from the one before.
  std::string previous;
  for (const auto& step : session.results()) {
    SCOPED_TRACE(step.name);
    ASSERT_FALSE(step.picture.empty());
    const auto bytes = platform::FileUtil::readTextFile(platform::FileUtil::join(session.folder(), step.picture), 1 << 24);
    ASSERT_TRUE(bytes && !bytes->empty());
    EXPECT_NE(*bytes, previous);
    previous = *bytes;
  }
  const std::string folder = session.folder();
  EXPECT_EQ(app.finish(), qmxDemoApp::kExitOk);
  const auto index = platform::FileUtil::readTextFile(platform::FileUtil::join(folder, "index.html"), 1 << 20);
  ASSERT_TRUE(index);
  EXPECT_TRUE(platform::contains(*index, "01-home.png"));
  EXPECT_TRUE(platform::contains(*index, "13-skin.png"));
  EXPECT_LT(index->find("09-submit.png"), index->find("10-news.png"));
}

TEST_F(qmxDemoSessionTest, ARefusedOrderEndsTheRunWithStatus1NamingTheStep) {
  const int32_t boxesOpenBefore = QMXMessageBoxCount;
  qmxDemoApp app(options());
  ASSERT_TRUE(app.start());
  playUntil(app, "submit");
  ASSERT_FALSE(app.session()->failed());
  auto* trading = serverOf(app, qmxdemo::kTradeServerKind);
  ASSERT_TRUE(trading);
  brokersim::ScriptedAnswer refusal = brokersim::ScriptedAnswer::withFields({});
  refusal.errorNo = -1;
  refusal.errorMessage = "委托失败: 可用资金不足";
  trading->setAnswer(qmxdemo::kOrderAction, refusal);

  EXPECT_FALSE(app.playStep());
  const auto& last = app.session()->results().back();
  EXPECT_EQ(last.name, "submit");
  EXPECT_FALSE(last.ok);
  EXPECT_TRUE(platform::contains(last.text, "refused the order")) << last.text;
  EXPECT_TRUE(platform::contains(last.text, "可用资金不足")) << last.text;
  EXPECT_FALSE(app.playStep()) << "no step after a failed one";
  EXPECT_EQ(app.session()->results().size(), 9u);
  // The refusal's box is still open when the run ends: the end closes it, so a later box
  // (which dims its screen only when it is the first open) is drawn as over a fresh screen.
  EXPECT_FALSE(g_ayMessageBox.empty());
  EXPECT_EQ(app.finish(), qmxDemoApp::kExitFailed);
  EXPECT_TRUE(g_ayMessageBox.empty());
  EXPECT_EQ(QMXMessageBoxCount, boxesOpenBefore);
}

TEST_F(qmxDemoSessionTest, OnATabletInTheWhiteSkinTheSessionSwitchesToBlack) {
  qmxDemoApp app(options(/*tablet=*/true, /*skin=*/1));
  ASSERT_TRUE(app.start());
  while (app.playStep()) {
  }
  const auto& results = app.session()->results();
  ASSERT_FALSE(app.session()->failed()) << results.back().name << ": " << results.back().text;
  EXPECT_TRUE(platform::contains(results.back().text, "skin 1 to 0")) << results.back().text;
  EXPECT_EQ(app.finish(), qmxDemoApp::kExitOk);
}

}  // namespace
