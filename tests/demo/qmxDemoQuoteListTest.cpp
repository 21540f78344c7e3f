// The demo's quote list and orders against the demo's own simulated broker on loopback: the
// stock file, the quotes server's windows, the trading server's order checks and the
// quote list client over the real quotes channel.

#include "demo/qmxDemoQuoteList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "demo/qmxDemoBrokers.h"
#include "demo/qmxDemoProtocol.h"
#include "demo/qmxDemoStockFile.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/Reachability.h"
#include "tests/support/BrokerRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

// Checks the demo's stock file by its own arithmetic, then starts the simulated brokers on that
// file and sends requests to them through the app's real channels. Expected windows are cut from
// the same file by row index. The fixture's ask sends raw text fields through an Asker, for input
// the client's integer parameters cannot express, while window goes through qmxDemoQuoteList. Both
// run the main loop until a callback has stored a result, and an empty optional means that none
// came. The brokers must be up and their addresses registered before the first request.
const std::string kStockFile = std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmx_iphone.bundle/qmxDemoStocks.txt";

// An unreadable file gives no lines instead of an error, so callers assert the count of 1000
// before they index into the result.
std::vector<std::string> stockLines() {
  std::vector<std::string> lines;
  for (const std::string& line : platform::split(platform::FileUtil::readTextFile(kStockFile, 1 << 24).value_or(""), "\n")) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// Hundredths from a price text with two decimals ("-1.05" -> -105); nothing when it is not one.
std::optional<long> cents(const std::string& text) {
  const size_t point = text.find('.');
  // Exactly two decimals: in "12.34" the point is at 2 and the size is 5, so the difference is 3.
  // ".50" is refused because nothing stands before the point.
  if (point == std::string::npos || text.size() - point != 3 || point == 0) return std::nullopt;
  // Dropping the point, instead of parsing two halves, keeps the sign of small values: "-0.05"
  // becomes "-005" and then -5, where a separate whole part of "-0" would lose the minus.
  std::string digits = text.substr(0, point) + text.substr(point + 1);
  if (digits[0] == '+') digits.erase(0, 1);
  char* end = nullptr;
  // Base 10 is given outright because leading zeros are common here: "0.10" arrives as "010",
  // which must read as 10 and not as octal 8.
  const long value = std::strtol(digits.c_str(), &end, 10);
  if (*end != '\0' || digits.empty()) return std::nullopt;
  return value;
}

TEST(qmxDemoStockFileTest, TheDemoListHoldsAThousandConsistentStocksInCodeOrder) {
  const std::string text = platform::FileUtil::readTextFile(kStockFile, 1 << 24).value_or("");
  // The header names the cells in order.
  size_t at = 0;
  for (const char* cell : {"code", "name", "preclose", "newprice", "updown", "uprate", "high", "low", "volume", "amount"}) {
    SCOPED_TRACE(cell);
    // Each search starts at the previous hit, so a name that stands earlier in the header than its
    // predecessor is not found and the order is proved along with the presence.
    at = text.find(std::string("\n#   ") + cell + " ", at);
    ASSERT_NE(at, std::string::npos);
  }
  const auto lines = stockLines();
  ASSERT_EQ(lines.size(), 1000u);
  std::string previous;
  int ups = 0, downs = 0, flat = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const auto cells = platform::split(line, "|");
    // These two checks are asserts because the lines below index the cells and compare codes as
    // text.
    ASSERT_EQ(cells.size(), qmxDemoStockFile::kCells);
    ASSERT_EQ(cells[0].size(), 6u);
    EXPECT_EQ(cells[0].find_first_not_of("0123456789"), std::string::npos);
    // With six digits in each code, text order equals numeric order. The strict comparison also
    // rules out duplicates, and the empty start value lets the first row pass.
    EXPECT_GT(cells[0], previous);
    previous = cells[0];
    // Counted in UTF-16 units because one Chinese character takes three bytes in UTF-8 and would
    // pass a minimum of two bytes.
    EXPECT_GE(platform::utf16Length(cells[1]), 2u);
    const auto preclose = cents(cells[2]), newprice = cents(cells[3]), updown = cents(cells[4]),
               uprate = cents(cells[5]), high = cents(cells[6]), low = cents(cells[7]);
    // Stops before the dereferences below if one of the six texts is not a price with two
    // decimals.
    ASSERT_TRUE(preclose && newprice && updown && uprate && high && low);
    EXPECT_GT(*preclose, 0);
    EXPECT_GT(*low, 0);
    EXPECT_EQ(*updown, *newprice - *preclose);
    // Percent in hundredths, rounded half away from zero.
    const long rate = (std::labs(*updown) * 20000 / *preclose + 1) / 2;
    // The rate is computed on the absolute move, since integer division truncates, and the sign is
    // put back here. A move of -1 on a preclose of 800 gives 20000 / 800 = 25, then (25 + 1) / 2 =
    // 13, so -13, which is -0.13 percent for an exact -0.125.
    EXPECT_EQ(*uprate, *updown < 0 ? -rate : rate);
    // Signs are written out for a move and left off for none.
    EXPECT_EQ(cells[4][0] == '+', *updown > 0);
    // Tested against the rate and not the move, because a small move can round to nothing: 1 on a
    // preclose of 30000 gives a rate of 0, so the move has a plus sign and the rate has none.
    EXPECT_EQ(cells[5][0] == '+', *uprate > 0);
    EXPECT_EQ(cells[4] == "0.00", *updown == 0);
    EXPECT_LE(*low, *newprice);
    EXPECT_GE(*high, *newprice);
    EXPECT_EQ(cells[8].find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(cells[9].find_first_not_of("0123456789"), std::string::npos);
    (*updown > 0 ? ups : *updown < 0 ? downs : flat)++;
  }
  // The three counts add up to 1000, so these bounds leave between 1 and 398 unchanged stocks.
  EXPECT_GT(ups, 300);
  EXPECT_GT(downs, 300);
  EXPECT_GT(flat, 0);
}

TEST(qmxDemoStockFileTest, AMalformedListIsRefusedNamingTheLine) {
  struct Case {
    const char* why;
    const char* text;
    const char* reason;  // part of the error
  };
  const Case cases[] = {
      {"too few cells", "# head\n000001|甲|1.00|1.00|0.00|0.00|1.00|1.00|1\n", "line 2: 9 cells"},
      {"code not six digits", "00001|甲|1.00|1.00|0.00|0.00|1.00|1.00|1|1\n", "line 1: the code \"00001\""},
      {"letters in the code", "00000A|甲|1.00|1.00|0.00|0.00|1.00|1.00|1|1\n", "is not six digits"},
      {"no name", "000001||1.00|1.00|0.00|0.00|1.00|1.00|1|1\n", "has no name"},
      {"a code twice",
       "000001|甲|1.00|1.00|0.00|0.00|1.00|1.00|1|1\r\n\r\n000001|乙|1.00|1.00|0.00|0.00|1.00|1.00|1|1\r\n",
       "line 3: the code 000001 is listed twice"},
      {"no stocks", "# only a header\n\n", "lists no stocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    EXPECT_FALSE(qmxDemoStockFile::parse(c.text, "list.txt", error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("list.txt"), std::string::npos) << error;
  }
  std::string error;
  // Windows line endings are accepted, and the row compared below must have lost its carriage
  // return, or the last cell would carry it.
  const auto list = qmxDemoStockFile::parse("# h\r\n000001|甲|1.00|1.00|0.00|0.00|1.00|1.00|1|1\r\n", "x", error);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->rows(), std::vector<std::string>{"000001|甲|1.00|1.00|0.00|0.00|1.00|1.00|1|1"});
  EXPECT_TRUE(list->hasCode("000001"));
  EXPECT_FALSE(list->hasCode("000002"));
}

// Sends any fields under an action and keeps what came back for its own requests.
class Asker : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(Asker, platform::Object)

  struct Answer {
    int errorNo = 0;
    std::string errorMessage;
    std::map<std::string, std::string> fields;
  };

  // The channel passes the parsed answer as an integer, which is cast back here. What is needed
  // from it is copied into Answer, so nothing keeps the pointer after the call.
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) override {
    auto* parsed = reinterpret_cast<qmxNewMSParse*>(wParam);
    // Observers share the channel, so an answer counts only if its key holds this object's id and
    // the current request number. Answers to other observers or to an earlier request are ignored.
    if (!parsed->IsIphoneKey(static_cast<int64_t>(objectId()), reqno_)) return 0;
    Answer answer{parsed->GetErrorNo(), parsed->GetErrorMessage(), {}};
    for (const char* name : {"EntrustNo", "StartPos", "TotalCount", "GRID0", "StockName"}) {
      // Empty values are dropped, so a count of 1 in fields means that the field came with
      // content. A field that the tests want to look at must be in this list of names.
      if (auto value = parsed->GetByName(name); value && !value->empty()) answer.fields[name] = *value;
    }
    last = answer;
    return 0;
  }

  bool send(qmxMoblieStockComm& channel, uint16_t action, const std::map<std::string, std::string>& fields) {
    // Cleared before sending, so a wait on last cannot end on the answer to an earlier request.
    last.reset();
    platform::Dictionary request;
    // The number goes up before the send and is the one OnCommNotify compares with, so the first
    // request carries 1.
    request.set("Reqno", platform::Value(qmxKeyReqno(this, ++reqno_)));
    for (const auto& [name, value] : fields) request.set(name, platform::Value(value));
    return channel.onSendDataAction(std::to_string(action), request) > 0;
  }

  // Stays empty until an answer to the current request arrives, which is how ask tells its caller
  // about a failed send or a timeout.
  std::optional<Answer> last;

 private:
  int reqno_ = 0;
};

// Starts a fresh pair of brokers for each test, so request records and order numbers begin anew
// and tests can check them by exact count.
class qmxDemoQuoteListTest : public testsupport::BrokerRoad {
 protected:
  void SetUp() override {
    BrokerRoad::SetUp();
    std::string error;
    brokers_ = qmxDemoBrokers::start(false, error, kStockFile);
    // An assert, because the loop below asks brokers_ for addresses.
    ASSERT_NE(brokers_, nullptr) << error;
    for (int kind : {qmxdemo::kQuoteServerKind, qmxdemo::kTradeServerKind})
      QMXServerListDeal::initShareClass()->SetAddressInfo(kind, brokers_->address(kind));
  }

  // The base class tears down first, while brokers_ still holds the servers, and they are dropped
  // after that.
  void TearDown() override {
    BrokerRoad::TearDown();
    brokers_.reset();
  }

  brokersim::BrokerServer& server(int kind) {
    for (const auto& s : brokers_->servers()) {
      if (s.kind == kind) return *s.server;
    }
    // A wrong kind ends the test with an exception, as there is no server to return a reference
    // to. The reference returned above is valid while brokers_ lives.
    throw std::logic_error("no server of that kind");
  }

  // The answer to one request of the asker, served on the main thread.
  std::optional<Asker::Answer> ask(int kind, uint16_t action, const std::map<std::string, std::string>& fields) {
    auto asker = std::make_shared<Asker>();
    auto channel = qmxMoblieStockComm::getShareInstance(kind);
    // Registered before the send so that the answer finds its observer, and removed again below
    // because the channel is shared and outlives this call.
    channel->addObj(asker);
    const bool sent = asker->send(*channel, action, fields);
    // The wait is skipped when the channel took nothing, since no answer could end it.
    if (sent) serveUntil([&] { return asker->last.has_value(); });
    channel->removeObj(asker.get());
    return asker->last;
  }

  // requestWindow, served until its callback ran; nothing when it did not run in time.
  std::optional<qmxDemoQuoteList::Window> window(qmxDemoQuoteList& list, int64_t startPos, int maxCount) {
    std::optional<qmxDemoQuoteList::Window> got;
    // A false return means that the request was not taken and its callback will not run, so there
    // is nothing to wait for.
    if (!list.requestWindow(startPos, maxCount, [&](const qmxDemoQuoteList::Window& w) { got = w; })) return got;
    serveUntil([&] { return got.has_value(); });
    return got;
  }

  std::unique_ptr<qmxDemoBrokers> brokers_;
};

TEST_F(qmxDemoQuoteListTest, AnswersWindowsOfTheStockList) {
  const auto lines = stockLines();
  ASSERT_EQ(lines.size(), 1000u);
  struct Case {
    const char* why;
    int64_t startPos;
    int maxCount;
    size_t rows;
  };
  // The expected row count is the smaller of maxCount and what is left after startPos: 990 with 20
  // leaves 1000 - 990 = 10. A start at or past the end is no error: it gives no rows, and startPos
  // and the total still come back.
  const Case cases[] = {
      {"the first window", 0, 20, 20},
      {"a middle window", 480, 30, 30},
      {"the largest window", 500, qmxdemo::kMaxListWindow, 100},
      {"a window over the end", 990, 20, 10},
      {"the last row", 999, 1, 1},
      {"just past the end", 1000, 10, 0},
      {"far past the end", 123456789, 10, 0},
  };
  auto list = qmxDemoQuoteList::create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto got = window(*list, c.startPos, c.maxCount);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->errorNo, 0);
    EXPECT_EQ(got->startPos, c.startPos);
    EXPECT_EQ(got->totalCount, 1000);
    // An assert, so that the loop below cannot read past the rows received.
    ASSERT_EQ(got->rows.size(), c.rows);
    for (size_t i = 0; i < c.rows; ++i)
      EXPECT_EQ(got->rows[i], platform::split(lines[static_cast<size_t>(c.startPos) + i], "|"));
  }
  // What went over the wire: the window fields, as decimal texts.
  const auto asked = server(qmxdemo::kQuoteServerKind).requests(qmxdemo::kQuoteListAction);
  // One request on the wire for each case: the client neither splits a window nor asks twice, and
  // a window past the end still goes to the server.
  ASSERT_EQ(asked.size(), std::size(cases));
  EXPECT_EQ(asked[1].field("StartPos"), "480");
  EXPECT_EQ(asked[1].field("MaxCount"), "30");
  // The single-stock quote uses the same action number, and the StockCode field is what sets it
  // apart, so a window request must not carry one.
  EXPECT_FALSE(asked[1].field("StockCode"));
}

TEST_F(qmxDemoQuoteListTest, ABadWindowIsRefusedWithTheReason) {
  struct Case {
    const char* why;
    std::map<std::string, std::string> fields;
    const char* reason;
  };
  // The texts pin strict parsing. A lenient strtol would skip the space in " 1", stop at the point
  // in "1.5" and clamp the twenty nines, which exceed the 64-bit maximum, to a usable number.
  const Case cases[] = {
      {"negative start", {{"StartPos", "-1"}, {"MaxCount", "10"}}, "StartPos"},
      {"start not a number", {{"StartPos", "abc"}, {"MaxCount", "10"}}, "StartPos"},
      {"start with a space", {{"StartPos", " 1"}, {"MaxCount", "10"}}, "StartPos"},
      {"start too large for a number", {{"StartPos", "99999999999999999999"}, {"MaxCount", "10"}}, "StartPos"},
      {"no start", {{"MaxCount", "10"}}, "StartPos"},
      {"no count", {{"StartPos", "0"}}, "MaxCount"},
      {"count 0", {{"StartPos", "0"}, {"MaxCount", "0"}}, "MaxCount"},
      {"count above the most", {{"StartPos", "0"}, {"MaxCount", "101"}}, "1 到 100"},
      {"count not a number", {{"StartPos", "0"}, {"MaxCount", "1.5"}}, "\"1.5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto answer = ask(qmxdemo::kQuoteServerKind, qmxdemo::kQuoteListAction, c.fields);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->errorNo, -1);
    EXPECT_NE(answer->errorMessage.find(c.reason), std::string::npos) << answer->errorMessage;
    EXPECT_FALSE(answer->fields.count("GRID0"));
  }
  // Through the client too: the refusal reaches the callback as it came.
  auto list = qmxDemoQuoteList::create();
  // requestWindow takes these values and sends them, so the range check seen here is the server's.
  // The count of 101 is one above the largest window.
  for (const auto& [start, count] : {std::pair<int64_t, int>{-5, 10}, {0, 0}, {0, 101}}) {
    SCOPED_TRACE(platform::format("%d %d", static_cast<int>(start), count));
    const auto got = window(*list, start, count);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->errorNo, -1);
    EXPECT_FALSE(got->errorMessage.empty());
    EXPECT_TRUE(got->rows.empty());
  }
}

TEST_F(qmxDemoQuoteListTest, TheOneStockQuoteIsAnsweredAsBefore) {
  const auto answer = ask(qmxdemo::kQuoteServerKind, qmxdemo::kQuoteListAction, {{"StockCode", "800001"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->errorNo, 0);
  EXPECT_EQ(answer->fields.at("StockName"), "演示科技");
  // TotalCount belongs to the window answer, so its absence shows that the StockCode field led to
  // the single quote.
  EXPECT_FALSE(answer->fields.count("TotalCount"));
}

TEST_F(qmxDemoQuoteListTest, ANewRequestReplacesTheOneOutAndCancelForgetsIt) {
  auto list = qmxDemoQuoteList::create();
  std::vector<std::string> calls;
  ASSERT_TRUE(list->requestWindow(0, 10, [&](const qmxDemoQuoteList::Window&) { calls.push_back("first"); }));
  ASSERT_TRUE(list->requestWindow(100, 5, [&](const qmxDemoQuoteList::Window& w) {
    calls.push_back(platform::format("second %d %d", static_cast<int>(w.startPos), static_cast<int>(w.rows.size())));
  }));
  // Both reach the server and are answered in order on one connection: once the second
  // answer is in, the first one was handed out before it.
  ASSERT_TRUE(serveUntil([&] { return !calls.empty(); }));
  // Replacing a request does not call it back from the server. Both were sent, and just the
  // callback of the first is dropped.
  EXPECT_EQ(server(qmxdemo::kQuoteServerKind).requests(qmxdemo::kQuoteListAction).size(), 2u);
  EXPECT_EQ(calls, std::vector<std::string>{"second 100 5"});
  // Done: the list left the channel.
  auto channel = qmxMoblieStockComm::getShareInstance(qmxdemo::kQuoteServerKind);
  // Once its answer is in, the list must no longer observe the shared channel, or it would go on
  // being handed other observers' answers.
  for (const auto& observer : channel->ayObjList()) EXPECT_NE(observer.get(), list.get());

  // Asking again from the callback works: the scroll that loads the next window.
  std::vector<int64_t> starts;
  // The lambda refers to itself through the variable next, so next must stay alive until the last
  // window is in. The chain asks for 0, 50 and 100 and stops when starts holds three.
  std::function<void(const qmxDemoQuoteList::Window&)> next = [&](const qmxDemoQuoteList::Window& w) {
    starts.push_back(w.startPos);
    if (starts.size() < 3) list->requestWindow(w.startPos + 50, 50, next);
  };
  ASSERT_TRUE(list->requestWindow(0, 50, next));
  ASSERT_TRUE(serveUntil([&] { return starts.size() == 3; }));
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 50, 100}));

  // Cancelled: the answer comes, the callback does not run.
  bool called = false;
  ASSERT_TRUE(list->requestWindow(0, 10, [&](const qmxDemoQuoteList::Window&) { called = true; }));
  list->cancel();
  // A second observer's request behind it shows the first answer was handed out.
  ASSERT_TRUE(ask(qmxdemo::kQuoteServerKind, qmxdemo::kQuoteListAction, {{"StockCode", "800001"}}));
  EXPECT_FALSE(called);
  for (const auto& observer : channel->ayObjList()) EXPECT_NE(observer.get(), list.get());
}

TEST_F(qmxDemoQuoteListTest, ARefusedRequestOrAFailedConnectionEndsWithAnError) {
  auto list = qmxDemoQuoteList::create();
  // Opens the connection first, so the two parts below meet a working channel. It is also the
  // first request on the server's record.
  ASSERT_TRUE(window(*list, 0, 1));  // connected
  {
    SCOPED_TRACE("the channel sends nothing");
    // The connection type is a global that other tests read too, so it is put back right after the
    // one call that needs it changed.
    const intptr_t before = g_nConnectType.load();
    g_nConnectType = kqmxConnectNone;
    bool called = false;
    const bool taken = list->requestWindow(0, 10, [&](const qmxDemoQuoteList::Window&) { called = true; });
    g_nConnectType = before;
    EXPECT_FALSE(taken);
    // The condition is never true, so this just runs the loop until its short limit, giving a
    // stray callback the chance to show itself.
    serveUntil([] { return false; }, 0, 0.05);
    EXPECT_FALSE(called);
    auto channel = qmxMoblieStockComm::getShareInstance(qmxdemo::kQuoteServerKind);
    for (const auto& observer : channel->ayObjList()) EXPECT_NE(observer.get(), list.get());
  }
  {
    SCOPED_TRACE("the connection fails while the request is out");
    brokersim::BrokerServer& quotes = server(qmxdemo::kQuoteServerKind);
    quotes.setFaults(testsupport::faultsWith([](brokersim::Faults& f) { f.neverAnswer = true; }));
    std::optional<qmxDemoQuoteList::Window> got;
    ASSERT_TRUE(list->requestWindow(10, 10, [&](const qmxDemoQuoteList::Window& w) { got = w; }));
    // Two requests: the one that connected and this one, as the refused one in between was never
    // sent. Waiting for it ensures that the server stops while the request is out and not before
    // it is sent.
    ASSERT_TRUE(quotes.waitForRequests(2, std::chrono::seconds(5)));
    // With the network down, a lost connection is reported instead of tried elsewhere.
    platform::Reachability::setProvider([] { return platform::Reachability::NetworkStatus::NotReachable; });
    auto monitor = platform::Reachability::reachabilityForInternetConnection();
    g_qmxreachability = monitor;
    quotes.stop();
    // The result is kept and asserted after the globals are reset, because a failing assert
    // returns at once and would leave the network marked as down for later tests.
    const bool ended = serveUntil([&] { return got.has_value(); });
    g_qmxreachability.reset();
    platform::Reachability::setProvider({});
    ASSERT_TRUE(ended);
    // A lost connection reaches the callback in the same form as a refusal by the server: -1, a
    // message and no rows.
    EXPECT_EQ(got->errorNo, -1);
    EXPECT_FALSE(got->errorMessage.empty());
    EXPECT_TRUE(got->rows.empty());
  }
}

TEST_F(qmxDemoQuoteListTest, TheTradingServerChecksOrdersAndNumbersThoseItTakes) {
  struct Case {
    const char* why;
    std::map<std::string, std::string> fields;
    int errorNo;
    const char* message;  // part of ErrorMessage
    const char* entrustNo;
  };
  const std::map<std::string, std::string> good = {
      {"StockCode", "800001"}, {"Price", "12.34"}, {"Amount", "200"}, {"Direction", "B"}};
  // Changes one field of a copy of the good order, or removes it when the value is empty, so each
  // refusal has a single cause.
  const auto with = [&](const std::string& name, const std::optional<std::string>& value) {
    auto fields = good;
    if (value)
      fields[name] = *value;
    else
      fields.erase(name);
    return fields;
  };
  // The order of the cases matters, because the server numbers the orders it takes. The first four
  // get 1 to 4, the fifteen refused ones use up no number, and the last gets 5.
  const Case cases[] = {
      {"a buy", good, 0, "买入委托已提交, 合同号 1", "1"},
      {"a sell of a listed stock", with("StockCode", "000002"), 0, "合同号 2", "2"},
      {"a sell", with("Direction", "S"), 0, "卖出委托已提交, 合同号 3", "3"},
      {"a price without decimals", with("Price", "12"), 0, "合同号 4", "4"},
      {"a five-digit code", with("StockCode", "80000"), -1, "六位数字", nullptr},
      {"a code with letters", with("StockCode", "80000A"), -1, "六位数字", nullptr},
      {"a code not listed", with("StockCode", "999999"), -1, "999999 不存在", nullptr},
      {"no code", with("StockCode", std::nullopt), -1, "证券代码", nullptr},
      {"price 0", with("Price", "0.00"), -1, "委托价格", nullptr},
      {"a negative price", with("Price", "-1.00"), -1, "委托价格", nullptr},
      {"a price that is no number", with("Price", "abc"), -1, "委托价格", nullptr},
      {"a price ending in a point", with("Price", "12."), -1, "委托价格", nullptr},
      {"no price", with("Price", std::nullopt), -1, "委托价格", nullptr},
      {"an odd lot", with("Amount", "150"), -1, "100 股的整数倍", nullptr},
      {"amount 0", with("Amount", "0"), -1, "100 股的整数倍", nullptr},
      {"a negative amount", with("Amount", "-100"), -1, "100 股的整数倍", nullptr},
      {"a fractional amount", with("Amount", "100.5"), -1, "100 股的整数倍", nullptr},
      {"an unknown direction", with("Direction", "X"), -1, "买卖方向", nullptr},
      {"a direction in lower case", with("Direction", "b"), -1, "买卖方向", nullptr},
      // Numbers go on from the last order taken: refusals take none.
      {"the next good order", good, 0, "合同号 5", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto answer = ask(qmxdemo::kTradeServerKind, qmxdemo::kOrderAction, c.fields);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->errorNo, c.errorNo);
    EXPECT_NE(answer->errorMessage.find(c.message), std::string::npos) << answer->errorMessage;
    // A missing number is compared as an empty text, so it shows up as a plain mismatch instead of
    // an exception from at().
    if (c.entrustNo)
      EXPECT_EQ(answer->fields.count("EntrustNo") ? answer->fields.at("EntrustNo") : "", c.entrustNo);
    else
      EXPECT_FALSE(answer->fields.count("EntrustNo"));
  }
  // Every order is on the server's record, with its fields.
  const auto orders = server(qmxdemo::kTradeServerKind).requests(qmxdemo::kOrderAction);
  // Refused orders are recorded too, so the record is as long as the table and index 2 is the
  // plain sell.
  ASSERT_EQ(orders.size(), std::size(cases));
  EXPECT_EQ(orders[2].field("Direction"), "S");
  EXPECT_EQ(orders[2].field("Amount"), "200");
}

TEST(qmxDemoBrokersTest, AMissingOrBadStockListFailsTheStart) {
  testsupport::TempAppBundle app;
  std::string error;
  // With no path given, the list is looked up in the app's resource bundle, which holds none yet.
  EXPECT_EQ(qmxDemoBrokers::start(false, error), nullptr);
  EXPECT_NE(error.find("qmxDemoStocks.txt is missing from the resource bundle qmx_iphone.bundle"), std::string::npos)
      << error;

  const std::string bad = app.writeBundleFile("qmxDemoStocks.txt", "# h\n000001|甲|1.00\n");
  // Emptied between starts so that text left by one failure cannot satisfy the check on the next.
  error.clear();
  EXPECT_EQ(qmxDemoBrokers::start(false, error), nullptr);
  EXPECT_NE(error.find(bad + ", line 2: 3 cells"), std::string::npos) << error;

  error.clear();
  // A path that is given takes precedence: the message names none.txt and not the bad list still
  // in the bundle, so there is no falling back.
  EXPECT_EQ(qmxDemoBrokers::start(false, error, app.home() + "/none.txt"), nullptr);
  EXPECT_NE(error.find("none.txt is missing"), std::string::npos) << error;

  // The list found in the bundle serves.
  app.writeBundleFile("qmxDemoStocks.txt", "000001|甲|1.00|1.00|0.00|0.00|1.00|1.00|1|1\n");
  error.clear();
  auto brokers = qmxDemoBrokers::start(false, error);
  ASSERT_NE(brokers, nullptr) << error;
  brokers->stop();
}

}  // namespace
