// The demo application's session, played in-process step by step against the simulated
// broker on loopback: what the servers received from the user's touches and keys, the
// pictures the steps wrote, and a step that fails ending the run with status 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"
#include "demo/qmxDemoApp.h"
#include "demo/qmxDemoBrokers.h"
#include "demo/qmxDemoProtocol.h"
#include "demo/qmxDemoScreens.h"
#include "demo/qmxDemoSession.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Label.h"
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

// The grid's page tip, shown or not.
std::shared_ptr<platform::Label> pageTip(const std::shared_ptr<platform::View>& view) {
  if (!view) return nullptr;
  if (auto label = std::dynamic_pointer_cast<platform::Label>(view); label && label->text().starts_with("当前第"))
    return label;
  for (const auto& sub : view->subviews())
    if (auto found = pageTip(sub)) return found;
  return nullptr;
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

  // The scroll made the grid show its page tip, which has gone, on the clock, before the
  // next step touches the list.
  playUntil(app, "select");
  auto grid = app.screens()->grid();
  ASSERT_TRUE(grid);
  const auto tip = pageTip(grid);
  ASSERT_TRUE(tip) << "the scroll made the grid show no page tip";
  const std::string tipText = tip->text();
  const int64_t rowCount = grid->rowCount();
  const int64_t reqAdd = grid->reqAdd();
  ASSERT_TRUE(app.playStep());
  EXPECT_TRUE(tip->isHidden()) << app.session()->results().back().text;
  EXPECT_FALSE(grid->centerview()->verticalScrollIndicator());
  EXPECT_FALSE(grid->centerview()->horizontalScrollIndicator());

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
  // The scroll step's line quotes the tip the grid showed, and the tip names the window from
  // its first row, short of the page held ahead, with every row in sight among them.
  for (const auto& step : session.results()) {
    if (step.name != "scroll") continue;
    SCOPED_TRACE(step.text);
    const size_t at = step.text.find("holds rows ");
    ASSERT_NE(at, std::string::npos);
    long long first = 0, held = 0, total = 0, firstInSight = 0, lastInSight = 0;
    ASSERT_EQ(std::sscanf(step.text.c_str() + at, "holds rows %lld-%lld of %lld, rows %lld-%lld in sight", &first,
                          &held, &total, &firstInSight, &lastInSight),
              5);
    EXPECT_TRUE(platform::contains(step.text, "within the tip " + tipText + " it showed"));
    long long tipFirst = 0, tipLast = 0, tipTotal = 0;
    ASSERT_EQ(std::sscanf(tipText.c_str(), "当前第%lld～%lld,共%lld条", &tipFirst, &tipLast, &tipTotal), 3);
    EXPECT_GT(first, 1);
    EXPECT_EQ(held - first + 1, rowCount);
    EXPECT_EQ(tipFirst, first);
    EXPECT_EQ(tipLast, std::min<long long>(first + rowCount - reqAdd, total));
    EXPECT_EQ(tipTotal, total);
    EXPECT_GE(firstInSight, first);
    EXPECT_LE(firstInSight, lastInSight);
    EXPECT_LE(lastInSight, tipLast);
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
