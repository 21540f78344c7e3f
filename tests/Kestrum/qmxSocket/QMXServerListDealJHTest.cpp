// The load-balancing bootstrap of the server-list store, against simulated balancers on
// loopback and on the manual clock; the answer table and its notification also from
// answers made by hand.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/DispatchTimer.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/BrokerRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using brokersim::BalancerAnswer;
using brokersim::BrokerConfig;
using brokersim::BrokerServer;
using platform::Clock;
using platform::Dictionary;
using platform::Value;
using testing::ElementsAre;
using Strings = std::vector<std::string>;

// An answer of the load-balancing channel, made by hand: name/value pairs as the parser
// stores them (upper-case names).
std::shared_ptr<qmxNewMSParse> answerOf(const std::vector<std::pair<std::string, std::string>>& fields) {
  auto answer = std::make_shared<qmxNewMSParse>();
  Dictionary table;
  for (const auto& [name, value] : fields) table.set(name, Value(value));
  answer->setDictvalue(std::move(table));
  return answer;
}

// OnCommNotify takes the answer as a plain integer holding its address. That integer owns nothing,
// so the caller must keep the shared_ptr in a local until the call has returned.
uintptr_t wordOf(const std::shared_ptr<qmxNewMSParse>& answer) { return reinterpret_cast<uintptr_t>(answer.get()); }

// One attempt as seen from outside: when it started (seconds from the exchange's start, to
// within one sample) and the load-balancing address it went to.
struct Attempt {
  double at = 0;
  std::string address;
};

// Balancers are simulated brokers of kind 8 whose addresses go into the settings; the store then
// contacts them through the load-balancing channel. Time is read from the manual clock, so attempt
// times and waits can be compared to within hundredths of a second. The store is shared, which is
// why tests with several configurations free it at the end of each row.
class QMXServerListDealJHTest : public testsupport::BrokerRoad {
 protected:
  // With Refusal::NotListening the server still has an address to put into the settings, and
  // setRefusal can bring it up later. The check is an EXPECT because an ASSERT cannot be used in a
  // function that returns a value.
  static std::unique_ptr<BrokerServer> startBalancer(std::optional<BalancerAnswer> answer,
                                                     brokersim::Refusal refusal = brokersim::Refusal::None) {
    BrokerConfig config;
    config.kind = 8;
    config.balancer = std::move(answer);
    config.refusal = refusal;
    auto server = BrokerServer::start(config);
    EXPECT_TRUE(server);
    return server;
  }

  // Load balancing on, with these balancers (and any other settings), then the store.
  std::shared_ptr<QMXServerListDeal> storeWithBalancers(const std::vector<const BrokerServer*>& balancers,
                                                        testsupport::TempAppBundle::Entries entries = {}) {
    // Two balancers give "host:port&host:port", in the order passed, which is also the order in
    // which they are tried. The number in a setting's name is the exponent of the kind:
    // qmxserver_list_3 belongs to kind 8, qmxserver_list_1 to kind 2 and qmxserver_list_0 to kind
    // 1.
    std::string list;
    for (const BrokerServer* balancer : balancers) list += (list.empty() ? "" : "&") + address(*balancer);
    entries.emplace_back("qmxserver_3", "1");
    entries.emplace_back("qmxserver_list_3", list);
    configure(entries);
    return QMXServerListDeal::getShareClass();
  }

  // Runs the waiting form, sampling the attempts every 10 ms of clock time. Returns the
  // seconds it took.
  double waitForBalance(QMXServerListDeal& store, std::vector<Attempt>* attempts = nullptr) {
    // The waiting form returns only when the exchange is over, yet it keeps the main queue served,
    // so the sampler created here can run in the meantime. The result is the difference of two
    // readings of the manual clock, not real time.
    const Clock::TimePoint start = clock_.now();
    auto sampler = platform::DispatchTimer::create(platform::DispatchQueue::main());
    if (attempts) {
      sampler->setEventHandler([&store, attempts, start] {
        // One sample adds at most one attempt, recognised by a count higher than the number
        // already noted. The noted time can therefore lag the real start by up to one sampling
        // step.
        if (static_cast<size_t>(store.nJHCount()) > attempts->size())
          attempts->push_back({Clock::toSeconds(Clock::shared().now() - start), store.strJHAdd()});
      });
      sampler->setTimer(0.01, true);
      sampler->resume();
    }
    // Reset on each call, so a test can expect exactly 1 however many exchanges it has run before.
    completions_ = 0;
    store.onSendJHAction([this] { ++completions_; });
    // The handler holds references to the store and to the caller's vector, so it must not fire
    // after this function has returned.
    sampler->cancel();
    return Clock::toSeconds(clock_.now() - start);
  }

  int completions_ = 0;
};

TEST_F(QMXServerListDealJHTest, WithLoadBalancingOffTheWaitingFormCompletesAtOnceAndOpensNoChannel) {
  // Both rows list a balancer address, so it is the switch qmxserver_3 alone that keeps load
  // balancing off.
  const std::pair<const char*, testsupport::TempAppBundle::Entries> cases[] = {
      {"no setting", {{"qmxserver_list_3", "127.0.0.1:1"}}},
      {"setting 0", {{"qmxserver_3", "0"}, {"qmxserver_list_3", "127.0.0.1:1"}}},
  };
  for (const auto& [why, entries] : cases) {
    SCOPED_TRACE(why);
    configure(entries);
    auto store = QMXServerListDeal::getShareClass();
    // An exact zero is possible because the manual clock has not moved at all.
    EXPECT_EQ(waitForBalance(*store), 0);
    EXPECT_EQ(completions_, 1);
    store->onSendJHActionNotWait();
    EXPECT_FALSE(store->bJHLoop());
    EXPECT_EQ(store->nJHCount(), 0);
    EXPECT_EQ(qmxMoblieStockComm::getjhInstance(), nullptr);
    // Gives up the shared store, so that the next row gets a new one under its own settings.
    QMXServerListDeal::freeShareClass();
  }
}

TEST_F(QMXServerListDealJHTest, AnAnswerReplacesTheListsItNamesAndEndsTheExchange) {
  struct Case {
    const char* why;
    bool fixed;
    std::string wantTradingCurrent;
  };
  const Case cases[] = {
      {"the first new address becomes current", false, "10.0.0.1:9001"},
      {"fixed servers keep their current address", true, "10.9.9.9:7000"},
  };
  // Names only trading servers (kind 2) and balancers. The list of kind 1 is left out on purpose,
  // to show further down that it survives the answer.
  BalancerAnswer lists;
  lists.serverJY = "10.0.0.1:9001&10.0.0.2:9002";
  lists.serverMr = "127.0.0.1:1&127.0.0.1:2";
  lists.beginDate = "20240102";
  auto balancer = startBalancer(lists);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Clears the user defaults, so that nothing the first row may have left there reaches the
    // store of the second.
    platform::UserDefaults::resetStandard();
    auto store = storeWithBalancers({balancer.get()}, {{"qmxserver_list_1", "10.9.9.9:7000&10.9.9.8:7000"},
                                                        {"qmxserver_list_0", "10.8.8.8:7000"}});
    // Gives the store a current address that is missing from the answer. Whether that address
    // survives then depends on setBForce alone.
    store->SetAddressInfo(2, "10.9.9.9:7000");
    store->AddAddress("10.7.7.7:7000", 2);  // the user's own trading address
    store->setBForce(c.fixed);

    // Less than the spacing between attempts, so it was the answer that ended the wait and not a
    // retry.
    EXPECT_LT(waitForBalance(*store), 1);
    EXPECT_EQ(completions_, 1);
    EXPECT_FALSE(store->bJHLoop());
    EXPECT_EQ(store->nJHCount(), 1);
    EXPECT_EQ(qmxMoblieStockComm::getjhInstance(), nullptr) << "the load-balancing channel is freed";

    // Only the first three entries are compared: the answered addresses in their order, then the
    // user's own. What may follow them is left open.
    const Strings trading = store->GetAddressList(2);
    ASSERT_GE(trading.size(), 3u);
    EXPECT_THAT(Strings(trading.begin(), trading.begin() + 3),
                ElementsAre("10.0.0.1:9001", "10.0.0.2:9002", "10.7.7.7:7000"));
    EXPECT_EQ(store->GetAddressInfo(2), c.wantTradingCurrent);
    EXPECT_THAT(store->GetAddressList(1), ElementsAre("10.8.8.8:7000")) << "kinds not named keep their list";
    EXPECT_THAT(store->ayJHAddList(), ElementsAre("127.0.0.1:1", "127.0.0.1:2"));
    // The current balancer moves to the first one of the new list, so a later exchange would begin
    // there and not at the balancer that answered.
    EXPECT_EQ(store->strJHAdd(), "127.0.0.1:1");
    EXPECT_EQ(QMXServerListDeal::GetJHSysDate(), 20240102);
    EXPECT_EQ(store->nUpdateSign(), -1);
    QMXServerListDeal::freeShareClass();
  }
}

TEST_F(QMXServerListDealJHTest, TheWaitingFormCalledOffTheMainThreadRunsThereAndBlocksItsCaller) {
  BalancerAnswer lists;
  lists.serverJY = "10.0.0.1:9001";
  auto balancer = startBalancer(lists);
  auto store = storeWithBalancers({balancer.get()}, {{"qmxserver_list_1", "10.9.9.9:7000"}});
  std::atomic<bool> returned{false};
  std::atomic<bool> completedOnMain{false};
  // `returned` is set only after the waiting form has come back, so it also shows that the caller
  // was held until the completion had run.
  std::thread caller([&] {
    store->onSendJHAction([&] { completedOnMain = platform::RunLoop::isMainThread(); });
    returned = true;
  });
  // The main thread has to go on serving its queue here: the exchange runs on it, and joining the
  // caller first would leave both threads waiting for each other.
  const bool done = serveUntil([&] { return returned.load(); });
  // Joined before the ASSERT, because leaving the test with a joinable thread would terminate the
  // whole program.
  caller.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(completedOnMain);
  EXPECT_THAT(store->GetAddressList(2), ElementsAre("10.0.0.1:9001"));
}

TEST_F(QMXServerListDealJHTest, ARefusedOrFailedAnswerTakesNothingAndEndsTheExchange) {
  BalancerAnswer refused;
  refused.refuse = true;
  BalancerAnswer refusedWithError = refused;
  refusedWithError.errorNo = -9;
  // Carries complete lists, a date and an update address along with the error number, so that
  // anything the store took from a failed answer would show in the checks below.
  BalancerAnswer failed;
  failed.errorNo = -1;
  failed.serverJY = "10.0.0.1:9001";
  failed.serverMr = "127.0.0.1:1";
  failed.beginDate = "20240102";
  failed.updateAddr = "http://update";
  const std::pair<const char*, BalancerAnswer> cases[] = {
      {"action 25026", refused},
      {"action 25026 with a negative error number", refusedWithError},
      {"action 2 with a negative error number", failed},
  };
  for (const auto& [why, answer] : cases) {
    SCOPED_TRACE(why);
    platform::UserDefaults::resetStandard();
    auto balancer = startBalancer(answer);
    auto store = storeWithBalancers({balancer.get()}, {{"qmxserver_list_1", "10.9.9.9:7000"}});
    testsupport::NotificationLog updates(QMXServerListDeal::kUpdateNotification);

    EXPECT_LT(waitForBalance(*store), 1);
    EXPECT_EQ(completions_, 1);
    // A refusal counts as an answer: the exchange ends after one attempt instead of going on to a
    // retry.
    EXPECT_EQ(store->nJHCount(), 1);
    EXPECT_THAT(store->GetAddressList(2), ElementsAre("10.9.9.9:7000"));
    EXPECT_THAT(store->ayJHAddList(), ElementsAre(address(*balancer)));
    EXPECT_EQ(QMXServerListDeal::GetJHSysDate(), 0);
    EXPECT_EQ(store->strUpdateAdd(), "");
    EXPECT_TRUE(store->pDict().empty());
    EXPECT_TRUE(updates.objects().empty());
    QMXServerListDeal::freeShareClass();
  }
}

TEST_F(QMXServerListDealJHTest, TheWaitingFormTriesEachBalancerTwiceSixSecondsApart) {
  struct Case {
    const char* why;
    bool neverAnswer;
  };
  for (const Case& c : {Case{"balancers that never answer", true}, Case{"answers of another action", false}}) {
    SCOPED_TRACE(c.why);
    BrokerConfig config;
    config.kind = 8;
    config.faults.neverAnswer = c.neverAnswer;
    // The balancer replies to request action 2 with an answer marked action 3. It arrives in time
    // and even holds a trading list, but the exchange must treat it as if nothing had come.
    brokersim::ScriptedAnswer other = brokersim::ScriptedAnswer::withFields({{"ServerJY", "10.0.0.1:9001"}});
    other.action = 3;
    config.answers[2] = other;
    auto first = BrokerServer::start(config);
    auto second = BrokerServer::start(config);
    ASSERT_TRUE(first && second);
    auto store = storeWithBalancers({first.get(), second.get()}, {{"qmxserver_list_1", "10.9.9.9:7000"}});
    ASSERT_EQ(store->strJHAdd(), address(*first));

    std::vector<Attempt> attempts;
    const double took = waitForBalance(*store, &attempts);
    EXPECT_EQ(completions_, 1);
    // Five attempts have four gaps of 6 seconds between them, which makes 24 seconds. The fifth
    // attempt is started but its answer is not waited for.
    EXPECT_NEAR(took, 24.01, 0.015) << "it returns right after the fifth attempt started";
    ASSERT_EQ(attempts.size(), 5u);
    const std::string a = address(*first);
    const std::string b = address(*second);
    // The addresses alternate and wrap around, so of five attempts the first balancer gets three
    // and the second two.
    const std::string wantAddress[] = {a, b, a, b, a};
    for (size_t i = 0; i < attempts.size(); ++i) {
      SCOPED_TRACE(i);
      // Starts at 0, 6, 12, 18 and 24 seconds; the tolerance covers the 10 ms step of the sampler.
      EXPECT_NEAR(attempts[i].at, 6.0 * static_cast<double>(i), 0.015);
      EXPECT_EQ(attempts[i].address, wantAddress[i]);
    }
    // The requests travel over real sockets, and the last one may still be under way when the wait
    // returns. These calls give it real time to arrive before the exact counts are compared.
    EXPECT_TRUE(first->waitUntil([](const auto& r) { return r.size() >= 3; }, std::chrono::seconds(5)));
    EXPECT_TRUE(second->waitUntil([](const auto& r) { return r.size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(first->requests(2).size(), 3u);
    EXPECT_EQ(second->requests(2).size(), 2u);
    EXPECT_THAT(store->GetAddressList(2), ElementsAre("10.9.9.9:7000")) << "another action is not taken";
    EXPECT_EQ(qmxMoblieStockComm::getjhInstance(), nullptr);
    QMXServerListDeal::freeShareClass();
  }
}

TEST_F(QMXServerListDealJHTest, BalancersThatRefuseAreRetriedNoMoreThanOncePerSecond) {
  auto first = startBalancer(BalancerAnswer{}, brokersim::Refusal::NotListening);
  auto second = startBalancer(BalancerAnswer{}, brokersim::Refusal::NotListening);
  auto store = storeWithBalancers({first.get(), second.get()});
  testsupport::NotificationLog failures(qmxMoblieStockComm::kInitFinish);
  // Compares each failure with the one before it; the small margin absorbs rounding in the
  // conversion to seconds. With fewer than two failures there is nothing to compare and the result
  // is true, so the counts have to be checked separately.
  const auto spacedBySeconds = [&failures] {
    const std::vector<Clock::TimePoint> times = failures.times();
    for (size_t i = 1; i < times.size(); ++i) {
      if (Clock::toSeconds(times[i] - times[i - 1]) < 1 - 1e-6) return false;
    }
    return true;
  };

  // Not waiting: an attempt a second, for as long as it runs. (The cap on the attempts keeps
  // a spinning exchange from holding the loop.)
  store->onSendJHActionNotWait();
  // Runs 20 seconds of clock time, or stops early once more than 30 attempts show that the spacing
  // is broken.
  platform::RunLoop::main().runUntil(clock_.now() + Clock::seconds(20), [&] { return store->nJHCount() > 30; });
  EXPECT_TRUE(store->bJHLoop());
  // One attempt a second for 20 seconds makes about 20, with one more or less allowed at the ends
  // of the interval.
  EXPECT_GE(store->nJHCount(), 19);
  EXPECT_LE(store->nJHCount(), 21);
  EXPECT_TRUE(spacedBySeconds());
  EXPECT_THAT(failures.objects(), testing::Each(std::string("QMXSysOnConnectFail_8")));
  // The not-waiting form has no limit on its attempts, so with balancers that never listen it has
  // to be ended by hand.
  store->OnJHFinish();
  EXPECT_FALSE(store->bJHLoop());
  const int count = store->nJHCount();
  platform::RunLoop::main().runUntil(clock_.now() + Clock::seconds(10));
  EXPECT_EQ(store->nJHCount(), count) << "no attempt after the end";
  EXPECT_EQ(qmxMoblieStockComm::getjhInstance(), nullptr);
  // The waiting part builds on an exchange that was properly ended, so after a failure above its
  // numbers would say nothing new.
  if (HasFailure()) return;

  // Waiting: five attempts, each right after the failure of the one before, a second apart.
  const size_t before = failures.times().size();
  // The log still holds the failures of the first part, so the new ones are counted as a
  // difference from `before`. The attempt count, in contrast, starts again with each exchange and
  // reads 5 here, not 25.
  const double took = waitForBalance(*store);
  EXPECT_EQ(completions_, 1);
  EXPECT_EQ(store->nJHCount(), 5);
  // Five attempts one second apart have four gaps, so the wait takes 4 seconds and not the 24 of
  // balancers that stay silent.
  EXPECT_NEAR(took, 4.01, 0.015);
  EXPECT_EQ(failures.times().size(), before + 5);
  EXPECT_TRUE(spacedBySeconds());
}

TEST_F(QMXServerListDealJHTest, ANotWaitingExchangeGoesOnUntilABalancerAnswers) {
  BalancerAnswer lists;
  lists.serverJY = "10.0.0.1:9001";
  auto balancer = startBalancer(lists, brokersim::Refusal::NotListening);
  auto store = storeWithBalancers({balancer.get()}, {{"qmxserver_list_1", "10.9.9.9:7000"}});

  store->onSendJHActionNotWait();
  EXPECT_TRUE(store->bJHLoop());
  // Attempts start at 0, 1, 2 and 3 seconds. Stopping at 3.5, halfway between two of them, keeps
  // the count of 4 clear of rounding at a boundary.
  platform::RunLoop::main().runUntil(clock_.now() + Clock::seconds(3.5));
  EXPECT_TRUE(store->bJHLoop());
  EXPECT_EQ(store->nJHCount(), 4);

  // The running exchange is not restarted: its own next attempt finds the balancer listening and
  // takes the list.
  balancer->setRefusal(brokersim::Refusal::None);
  ASSERT_TRUE(serveUntil([&] { return !store->bJHLoop(); }, 0.05));
  EXPECT_THAT(store->GetAddressList(2), ElementsAre("10.0.0.1:9001"));
  // The channel goes on a later turn of the main queue, not inside its own callback.
  EXPECT_TRUE(serveUntil([] { return qmxMoblieStockComm::getjhInstance() == nullptr; }));
}

TEST_F(QMXServerListDealJHTest, AnswerResultsByAction) {
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> fields;
    uintptr_t want;
    bool wantRunning;
  };
  // The two results are independent. A negative error number makes the return value 0 for action 2
  // and 25026 alike, while the exchange goes on only after an answer of some other action.
  const Case cases[] = {
      {"25026", {{"ACTION", "25026"}}, 1, false},
      {"25026 with a negative error number", {{"ACTION", "25026"}, {"ERRORNO", "-2"}}, 0, false},
      {"another action", {{"ACTION", "3"}, {"SERVERJY", "10.0.0.1:1"}}, 1, true},
      {"action 2 with a negative error number", {{"ACTION", "2"}, {"ERRORNO", "-1"}}, 0, false},
      {"action 2", {{"ACTION", "2"}, {"ERRORNO", "0"}}, 1, false},
  };
  configure({{"qmxserver_3", "1"}, {"qmxserver_list_1", "10.9.9.9:7000"}});
  auto store = QMXServerListDeal::getShareClass();
  // A word of 0 stands for a null answer, which is turned down before any field is read.
  EXPECT_EQ(store->OnCommNotify(0, 0), 0u) << "no answer";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Running, with no balancer to reach.
    store->onSendJHActionNotWait();
    const auto answer = answerOf(c.fields);
    EXPECT_EQ(store->OnCommNotify(wordOf(answer), 0), c.want);
    EXPECT_EQ(store->bJHLoop(), c.wantRunning);
    EXPECT_THAT(store->GetAddressList(2), ElementsAre("10.9.9.9:7000"));
    // Answers come inside the channel's callback: the channel is freed on a later turn.
    EXPECT_NE(qmxMoblieStockComm::getjhInstance(), nullptr);
    // Runs what the callback has queued, among it the freeing of the channel if the exchange has
    // ended.
    platform::RunLoop::main().runPending();
    EXPECT_EQ(qmxMoblieStockComm::getjhInstance() == nullptr, !c.wantRunning);
    // Needed for the row with another action, whose exchange is still running; the next row has to
    // start a new one.
    store->OnJHFinish();
  }
}

TEST_F(QMXServerListDealJHTest, OnlyAFailedLoadBalancingConnectionBringsTheNextAttemptASecondLater) {
  struct Case {
    const char* name;
    const char* object;
    bool wantAttempt;
  };
  // The number at the end of the object decides: 24 is 16 + 8 and so includes kind 8, while 2 does
  // not. The notification name has to match as a whole, so the longer QMX_OnInitFinished brings
  // nothing.
  const Case cases[] = {
      {"QMX_OnInitFinish", "QMXSysOnConnectFail_8", true},
      {"QMX_OnInitFinish", "QMXSysOnConnectFail-8", true},  // no balancing action configured
      {"QMX_OnInitFinish", "QMXSysOnConnectFail_24", true},
      {"QMX_OnInitFinish", "QMXSysOnConnectFail_2", false},
      {"QMX_OnInitFinish", "QMXSysOnConnect_8", false},
      {"QMX_OnInitFinished", "QMXSysOnConnectFail_8", false},
  };
  configure({{"qmxserver_3", "1"}});
  auto store = QMXServerListDeal::getShareClass();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.object);
    store->onSendJHActionNotWait();  // one attempt, to no balancer
    ASSERT_EQ(store->nJHCount(), 1);
    // Posted by hand, since without a balancer in the settings there is no connection whose
    // failure could be steered.
    platform::NotificationCenter::defaultCenter().post(c.name, nullptr, Value(c.object));
    platform::RunLoop::main().runPending();
    EXPECT_EQ(store->nJHCount(), 1) << "never at once";
    // Stops just short of the full second. The further 0.01 below completes it, and that is where
    // the next attempt has to appear.
    platform::RunLoop::main().runUntil(clock_.now() + Clock::seconds(0.99));
    EXPECT_EQ(store->nJHCount(), 1);
    platform::RunLoop::main().runUntil(clock_.now() + Clock::seconds(0.01));
    EXPECT_EQ(store->nJHCount(), c.wantAttempt ? 2 : 1);
    // Ends the exchange before the next row, which expects its own count to begin at 1.
    store->OnJHFinish();
  }
}

TEST_F(QMXServerListDealJHTest, TheAnswerFillsPDictAndAnnouncesAnUpdateOnlyWhenItOffersOne) {
  struct Case {
    const char* why;
    std::string updateAddress;
    bool wantNotification;
  };
  const Case cases[] = {
      {"no update address", "", false},
      {"an update address", "http://update/app", true},
  };
  configure({{"qmxserver_3", "1"}});
  auto store = QMXServerListDeal::getShareClass();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Set up before the answer is delivered, so that it catches a notification posted during the
    // call. A new log for each row keeps the first row's result out of the second.
    testsupport::NotificationLog updates(QMXServerListDeal::kUpdateNotification);
    // An entry that no answer contains: its absence afterwards shows that the table is replaced
    // and not merged.
    store->setPDict(Dictionary{{"OLD", Value("x")}});
    const auto answer = answerOf({{"ACTION", "2"},
                                           {"REQNO", "1=2=0=0=0=1.000"},
                                           {"IPHONEKEY", "k"},
                                           {"SERVER", "10.0.0.1:1"},
                                           {"SERVERHQ", "10.0.0.2:1"},
                                           {"SERVERJY", "10.0.0.3:1"},
                                           {"SERVERZX", "10.0.0.4:1"},
                                           {"SERVERMR", "127.0.0.1:9"},
                                           {"SERVERKH", "10.0.0.5:1"},
                                           {"UPDATESIGN", "2"},
                                           {"UPDATEADDR", c.updateAddress},
                                           {"ERRORMESSAGE", "new version"},
                                           {"NOTICE", "hello"}});
    EXPECT_EQ(store->OnCommNotify(wordOf(answer), 0), 1u);
    const Dictionary pDict = store->pDict();
    // The action, the request number, the key and the lists SERVER, SERVERHQ, SERVERJY, SERVERZX
    // and SERVERMR are left out. SERVERKH stays although it also fills the list of kind 32, and
    // the remaining keys keep the order of the answer.
    EXPECT_THAT(pDict.keys(), ElementsAre("SERVERKH", "UPDATESIGN", "UPDATEADDR", "ERRORMESSAGE", "NOTICE"));
    EXPECT_EQ(pDict["NOTICE"], Value("hello"));
    EXPECT_EQ(store->nUpdateSign(), 2);
    EXPECT_EQ(store->strUpdateAdd(), c.updateAddress);
    EXPECT_EQ(store->strUpdateMsg(), "new version");
    EXPECT_THAT(store->GetAddressList(32), ElementsAre("10.0.0.5:1"));

    const std::vector<Value> posted = updates.values();
    // The address decides whether an update is announced: the first row has the same sign 2 and
    // the same message, yet posts nothing.
    ASSERT_EQ(posted.size(), c.wantNotification ? 1u : 0u);
    if (c.wantNotification) {
      // The sign is sent as the text "2", whereas the store keeps it as a number.
      const Dictionary want{{"UpDateURL", Value(c.updateAddress)},
                            {"UpDateSign", Value("2")},
                            {"UpDateTips", Value("new version")}};
      EXPECT_EQ(posted[0], Value(want));
    }
  }
}

TEST_F(QMXServerListDealJHTest, BeginDateIsKeptAsASigned32BitNumber) {
  struct Case {
    const char* beginDate;
    int want;
  };
  // Larger numbers keep their low 32 bits: 2147483648 is 2^31 and turns into the smallest int, and
  // 4294967297 is 2^32 + 1 and leaves 1. The smallest int is written as a subtraction because
  // 2147483648 does not fit an int literal.
  const Case cases[] = {
      {"20240102", 20240102},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967297", 1},
      {"-1", -1},
      {"", 7},  // absent: the stored date stays
  };
  configure({{"qmxserver_3", "1"}});
  auto store = QMXServerListDeal::getShareClass();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beginDate);
    // A known date before each row, so that the empty row can show it untouched instead of the
    // value left by the row before.
    QMXServerListDeal::SetJHSysDate(7);
    const auto answer = answerOf({{"ACTION", "2"}, {"BEGINDATE", c.beginDate}});
    store->OnCommNotify(wordOf(answer), 0);
    EXPECT_EQ(QMXServerListDeal::GetJHSysDate(), c.want);
  }
}

}  // namespace
