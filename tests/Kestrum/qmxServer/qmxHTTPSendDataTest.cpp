/*
 * Drives a request object through its states (created, waiting, ended) against a simulated broker
 * and checks what its delegate, the channel's observer list and the finish-load notification show
 * at each point. Socket traffic is served by serveUntil in real time, while time-outs move only
 * when a test advances the manual clock. The delegates write to a shared log that outlives them,
 * so a test can show both what was reported and that the delegate was released. The recurring rule
 * is that a sent request ends exactly once, by answer, failure or time-out, and that later events
 * are ignored. The last tests build parsed answers by hand and check the JSON body made for a
 * page, its size cap and its masked trace.
 */
#include "Kestrum/qmxServer/qmxHTTPSendData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxGCDDataSocket.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/support/BrokerRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using platform::Dictionary;
using platform::Value;

// What a delegate saw; kept apart from the delegate so a test can read it after the
// request has let the delegate go.
class OutcomeLog {
 public:
  // A null sendData leaves the dictionary of an earlier outcome in place; otherwise it is copied,
  // so the log does not depend on the request staying alive.
  void add(std::string outcome, const Dictionary* sendData) {
    std::lock_guard lock(mutex_);
    outcomes_.push_back(std::move(outcome));
    if (sendData) sendData_ = *sendData;
  }
  // Returns a copy made under the lock, so the caller can go on reading while another outcome is
  // added.
  std::vector<std::string> outcomes() const {
    std::lock_guard lock(mutex_);
    return outcomes_;
  }
  Dictionary sendData() const {
    std::lock_guard lock(mutex_);
    return sendData_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> outcomes_;
  Dictionary sendData_;
};

// Records every outcome as "answer2:<Reqno>", "answer3:<Reqno>" or "error<type>".
class TwoArgumentDelegate : public qmxHTTPSendDataDelegate {
 public:
  void onSenddataError(const Dictionary* sendData, int type) override {
    log->add("error" + std::to_string(type), sendData);
  }
  // Passes no dictionary to the log, because this form of the callback does not receive one;
  // sendData() stays empty when only this form is called.
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) override {
    record("answer2:", wParam, nullptr);
    return 1;
  }
  std::vector<std::string> outcomes() const { return log->outcomes(); }
  Dictionary sendData() const { return log->sendData(); }

  // Held by shared_ptr so that a test can copy the pointer and still read the outcomes after the
  // delegate has been destroyed.
  const std::shared_ptr<OutcomeLog> log = std::make_shared<OutcomeLog>();

 protected:
  void record(const std::string& what, uintptr_t wParam, const Dictionary* sendData) {
    // wParam carries the address of the parsed answer as an integer, so the answer must stay alive
    // for the length of the call. An answer without a Reqno is logged with "?" in its place.
    auto* answer = reinterpret_cast<qmxNewMSParse*>(wParam);
    log->add(what + answer->GetByName("Reqno").value_or("?"), sendData);
  }
};

// Adds the three-argument callback to the inherited two-argument one. Both are then available, and
// the "answer3:" prefix in the log proves which of them the request chose.
class FullDelegate : public TwoArgumentDelegate {
 public:
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/, const Dictionary& sendData) override {
    record("answer3:", wParam, &sendData);
    return 1;
  }
};

// A parsed answer of action 1004 carrying the request key.
std::shared_ptr<qmxNewMSParse> answerWithKey(const std::string& key) {
  // The action is stored low byte first: 0xEC, 0x03 is 0x03EC, which is 1004. The key length goes
  // into a single byte with a zero after it, so keys must be shorter than 256 bytes.
  std::vector<uint8_t> record = {0xEC, 0x03, 0, 0, static_cast<uint8_t>(key.size()), 0};
  record.insert(record.end(), key.begin(), key.end());
  record.insert(record.end(), {0, 0, 0, 0, 0, 0});
  auto answer = std::make_shared<qmxNewMSParse>();
  answer->setActionAns2013(record);
  return answer;
}

// Compares addresses only, so it tells whether this very request object is registered, not whether
// an equal one is.
bool listed(const qmxMoblieStockComm& channel, const qmxHTTPSendData* request) {
  const auto list = channel.ayObjList();
  return std::any_of(list.begin(), list.end(), [&](const auto& o) { return o.get() == request; });
}

class qmxHTTPSendDataTest : public testsupport::BrokerRoad {
 protected:
  // A broker of kind 2 and the trading channel pointed at it.
  std::shared_ptr<qmxMoblieStockComm> channelToBroker(brokersim::BrokerConfig config = {}) {
    // Overrides whatever kind the caller set, because the address entry and the shared channel
    // below both use 2 and have to agree with the broker.
    config.kind = 2;
    // The fixture owns the broker, so it keeps running after this helper returns. A second call in
    // the same test replaces the earlier broker with the new one.
    server_ = brokersim::BrokerServer::start(config);
    if (!server_) return nullptr;
    QMXServerListDeal::initShareClass()->SetAddressInfo(2, address(*server_));
    return qmxMoblieStockComm::getShareInstance(2);
  }

  static Dictionary request(std::string_view action, int reqno) {
    Dictionary dict;
    dict.set("Action", Value(action));
    // The key is built from a null object and the number, so a test can rebuild the same key later
    // with the same two arguments and forge a matching answer.
    dict.set("Reqno", Value(qmxKeyReqno(nullptr, reqno)));
    dict.set("Code", Value("600000"));
    return dict;
  }

  std::unique_ptr<brokersim::BrokerServer> server_;
};

TEST_F(qmxHTTPSendDataTest, TheAnswerWithItsOwnReqnoReachesTheDelegateOnce) {
  struct Case {
    const char* why;
    bool full;
    bool classOperation;
    const char* want;
    // Cases that list only four values take this default; only the letter-case row supplies its
    // own key name.
    const char* keyName = "Reqno";
  };
  const Case cases[] = {
      {"delegate with the three-argument operation", true, false, "answer3:"},
      {"delegate with only the two-argument operation", false, false, "answer2:"},
      {"class operation stores the action", true, true, "answer3:"},
      {"the key under another letter case is the one compared", true, false, "answer3:", "REQNO"},
  };
  auto channel = channelToBroker();
  ASSERT_NE(channel, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::NotificationLog posts(qmxHTTPSendData::kOnFinishLoad);
    std::shared_ptr<TwoArgumentDelegate> delegate =
        c.full ? std::make_shared<FullDelegate>() : std::make_shared<TwoArgumentDelegate>();
    std::weak_ptr<TwoArgumentDelegate> weakDelegate = delegate;
    // Copied before the delegate is given up, since the outcomes are read when the delegate should
    // already be gone.
    const auto log = delegate->log;
    Dictionary dict = request("1004", 5);
    const std::string key = dict["Reqno"].description();
    // The key is moved to the name under test, so in the "REQNO" row the dictionary holds no
    // "Reqno" entry to fall back on.
    dict.erase("Reqno");
    dict.set(c.keyName, Value(key));
    std::weak_ptr<qmxHTTPSendData> weakRequest;
    uintptr_t tag = 0;
    if (c.classOperation) {
      // The action is removed so that it can only come from the argument. Finding "1004" in the
      // delegate's dictionary later shows that the call stored it there.
      dict.erase("Action");
      tag = qmxHTTPSendData::socketSendData(channel, "1004", dict, delegate);
    } else {
      auto sender = qmxHTTPSendData::create(dict);
      sender->setQmxdelegate(delegate);
      // Weak, so the test does not prolong the request's life: sender goes out of scope at the end
      // of this branch while the answer is still outstanding. In the class-operation branch the
      // pointer stays empty, which also counts as expired.
      weakRequest = sender;
      tag = sender->socketSendData(channel);
      EXPECT_EQ(sender->nSendRecv(), qmxHTTPSendData::kWaiting);
      EXPECT_TRUE(listed(*channel, sender.get()));
    }
    EXPECT_GT(tag, 0u);
    // Only the pending request keeps the page's delegate.
    delegate.reset();
    ASSERT_FALSE(weakDelegate.expired());
    ASSERT_TRUE(serveUntil([&] { return !log->outcomes().empty(); }));

    EXPECT_EQ(log->outcomes(), std::vector<std::string>{c.want + key});
    // The two-argument callback delivers no dictionary, so its contents can be checked only for
    // the full delegate.
    if (c.full) {
      EXPECT_EQ(log->sendData()["Action"].description(), "1004");
      EXPECT_EQ(log->sendData()[c.keyName].description(), key);
    }
    // One notification marks the start of loading and one without an object marks the end. The
    // exact list also rules out a second end notification.
    EXPECT_EQ(posts.objects(), (std::vector<std::string>{"ShowIndicator=1", "(null)"}));
    // Unregistered, timer cancelled: nothing holds the request or its delegate any more.
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_TRUE(weakRequest.expired());
    EXPECT_EQ(channel->ayObjList().size(), 0u);
  }
  // All four cases share one broker, so one request per case adds up to four; a resend would raise
  // the count.
  EXPECT_EQ(server_->requests(1004).size(), 4u);
}

TEST_F(qmxHTTPSendDataTest, PendingRequestsEachTakeOnlyTheAnswerWithTheirOwnReqno) {
  brokersim::BrokerConfig config;
  auto wrong = brokersim::ScriptedAnswer::withFields({{"ErrorNo", "0"}});
  // The broker answers action 1005 with a key that differs from the one sent, so an answer does
  // arrive but must not be taken by the waiting request.
  wrong.wrongRequestKey = true;
  config.answers[1005] = wrong;
  auto channel = channelToBroker(config);
  ASSERT_NE(channel, nullptr);
  auto counter = std::make_shared<testsupport::RoadObserver>();
  // Registered before the requests go out, so that it counts every answer, including the one no
  // request accepts.
  channel->addObj(counter);

  struct Pending {
    // The initializer runs for each element, so the three entries have separate delegates and a
    // misdirected answer shows up in the wrong log.
    std::shared_ptr<FullDelegate> delegate = std::make_shared<FullDelegate>();
    std::shared_ptr<qmxHTTPSendData> sender;
    std::string key;
  };
  std::vector<Pending> pending(3);
  // Two requests share action 1004 and differ only in their numbers, 1 and 2. Matching by action
  // alone would therefore mix up their answers.
  const char* actions[] = {"1004", "1004", "1005"};
  for (int i = 0; i < 3; ++i) {
    Dictionary dict = request(actions[i], i + 1);
    pending[i].key = dict["Reqno"].description();
    pending[i].sender = qmxHTTPSendData::create(dict);
    pending[i].sender->setQmxdelegate(pending[i].delegate);
    ASSERT_GT(pending[i].sender->socketSendData(channel), 0u);
  }
  // The three answers reach every observer of the channel.
  ASSERT_TRUE(serveUntil([&] { return counter->answers >= 3; }));

  EXPECT_EQ(pending[0].delegate->outcomes(), std::vector<std::string>{"answer3:" + pending[0].key});
  EXPECT_EQ(pending[1].delegate->outcomes(), std::vector<std::string>{"answer3:" + pending[1].key});
  // An answer with another request number never matches: the third waits for its time-out.
  EXPECT_TRUE(pending[2].delegate->outcomes().empty());
  EXPECT_EQ(pending[2].sender->nSendRecv(), qmxHTTPSendData::kWaiting);
  // No time-out was passed, so the default of 30 seconds applies. The two answered requests are
  // already over and gain nothing from this jump.
  clock_.advance(30);
  EXPECT_EQ(pending[2].delegate->outcomes(), std::vector<std::string>{"error0"});
  // The channel is a shared instance, so the extra observer is taken off again rather than left
  // registered on it.
  channel->removeObj(counter.get());
}

TEST_F(qmxHTTPSendDataTest, ASilentServerEndsTheRequestAtItsTimeOut) {
  struct Case {
    double argument;
    double want;
  };
  // Arguments of 0 and 1 fall back to 30 seconds, while 1.5 and 45 are used as given. The 1 and
  // 1.5 rows pin down that 1 itself still means the default.
  const Case cases[] = {{0, 30}, {1, 30}, {1.5, 1.5}, {45, 45}};
  brokersim::BrokerConfig config;
  // With no default answer the broker takes the request and stays silent, leaving the time-out as
  // the only way for it to end.
  config.defaultAnswer = std::nullopt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // A fresh link per case: the clock jumps far ahead of the loopback network's heartbeats.
    qmxMoblieStockComm::freeShareInstance(2);
    auto channel = channelToBroker(config);
    ASSERT_NE(channel, nullptr);
    testsupport::NotificationLog posts(qmxHTTPSendData::kOnFinishLoad);
    auto delegate = std::make_shared<FullDelegate>();
    Dictionary dict = request("1004", 9);
    auto sender = qmxHTTPSendData::create(dict);
    sender->setQmxdelegate(delegate);
    ASSERT_GT(sender->socketSendData(channel, c.argument), 0u);

    // The two advances straddle the deadline. For 1.5 the clock first stands at 1.49, where the
    // request must still wait, and then at 1.51, where it must have ended.
    clock_.advance(c.want - 0.01);
    EXPECT_TRUE(delegate->outcomes().empty());
    EXPECT_EQ(sender->nSendRecv(), qmxHTTPSendData::kWaiting);
    EXPECT_TRUE(qmxMoblieStockComm::networkActivityIndicatorVisible());
    clock_.advance(0.02);
    EXPECT_EQ(delegate->outcomes(), std::vector<std::string>{"error0"});
    EXPECT_FALSE(qmxMoblieStockComm::networkActivityIndicatorVisible()) << "hidden at the time-out";
    EXPECT_EQ(delegate->sendData()["Reqno"].description(), dict["Reqno"].description());
    EXPECT_EQ(sender->nSendRecv(), qmxHTTPSendData::kEnded);
    EXPECT_FALSE(listed(*channel, sender.get()));
    EXPECT_EQ(posts.objects(), (std::vector<std::string>{"ShowIndicator=1", "(null)"}));

    // A late answer, a failure event and another time-out find the request ended.
    auto late = answerWithKey(dict["Reqno"].description());
    // The forged answer carries the right key, so the returned 0 is due to the ended state and not
    // to a mismatch. The shared_ptr keeps the answer alive while its raw address is in use.
    EXPECT_EQ(sender->OnCommNotify(reinterpret_cast<uintptr_t>(late.get()), 0), 0u);
    sender->OnNotify(8, 0);
    clock_.advance(60);
    EXPECT_EQ(delegate->outcomes().size(), 1u);
  }
}

TEST_F(qmxHTTPSendDataTest, AConnectionFailureEndsTheRequestWithTypeOne) {
  brokersim::BrokerConfig config;
  config.defaultAnswer = std::nullopt;
  auto channel = channelToBroker(config);
  ASSERT_NE(channel, nullptr);
  auto delegate = std::make_shared<FullDelegate>();
  auto sender = qmxHTTPSendData::create(request("1004", 3));
  sender->setQmxdelegate(delegate);
  ASSERT_GT(sender->socketSendData(channel), 0u);
  // Waiting for both messages ensures that the request has reached the broker before the link is
  // cut, so the failure hits a request that is really waiting for its answer.
  ASSERT_TRUE(server_->waitForRequests(2, std::chrono::seconds(5)));  // heartbeat and request

  // The network goes away while the request waits: the channel reports the failure.
  platform::Reachability::setProvider([] { return platform::Reachability::NetworkStatus::NotReachable; });
  auto monitor = platform::Reachability::reachabilityForInternetConnection();
  g_qmxreachability = monitor;
  server_->stop();
  // The result is kept instead of asserted here, because a failed ASSERT returns at once and would
  // leave the global monitor and the reachability provider set for later tests.
  const bool ended = serveUntil([&] { return !delegate->outcomes().empty(); });
  g_qmxreachability.reset();
  platform::Reachability::setProvider({});
  ASSERT_TRUE(ended);
  EXPECT_EQ(delegate->outcomes(), std::vector<std::string>{"error1"});
  EXPECT_EQ(sender->nSendRecv(), qmxHTTPSendData::kEnded);
  EXPECT_FALSE(listed(*channel, sender.get()));
  // Goes past the 30-second default to show that the failure also ended the timer: no "error0" may
  // follow the "error1".
  clock_.advance(31);
  EXPECT_EQ(delegate->outcomes().size(), 1u);
}

TEST_F(qmxHTTPSendDataTest, AfterTheAnswerAFailureOrTimeOutCallsNothing) {
  auto channel = channelToBroker();
  ASSERT_NE(channel, nullptr);
  auto delegate = std::make_shared<FullDelegate>();
  auto sender = qmxHTTPSendData::create(request("1004", 4));
  sender->setQmxdelegate(delegate);
  ASSERT_GT(sender->socketSendData(channel), 0u);
  ASSERT_TRUE(serveUntil([&] { return !delegate->outcomes().empty(); }));

  // The failure and time-out handlers are called directly, so the check does not depend on whether
  // the channel or the timer would still have reached the finished request.
  sender->OnNotify(8, 0);
  sender->endsendTimer(1);
  server_->stop();
  clock_.advance(31);
  // Runs whatever stopping the broker and moving the clock have queued, so a late callback would
  // be seen before the count is checked.
  platform::RunLoop::main().runPending();
  // Must be an ASSERT, since the next line reads element 0.
  ASSERT_EQ(delegate->outcomes().size(), 1u);
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
  EXPECT_EQ(delegate->outcomes()[0].rfind("answer3:", 0), 0u);
}

TEST_F(qmxHTTPSendDataTest, ARequestThatIsNotSentReportsNothing) {
  struct Case {
    const char* why;
    Dictionary dict;
    bool channel;
    bool connectNone;
    int wantState;
  };
  Dictionary noAction = request("1004", 1);
  noAction.erase("Action");
  Dictionary emptyAction = request("", 1);
  // The first four rows are turned down before the request starts and stay in kCreated. In the
  // last row the request has already started when the channel refuses it, so it finishes in
  // kEnded.
  const Case cases[] = {
      {"empty dictionary", Dictionary(), true, false, qmxHTTPSendData::kCreated},
      {"no channel", request("1004", 1), false, false, qmxHTTPSendData::kCreated},
      {"no action", noAction, true, false, qmxHTTPSendData::kCreated},
      {"empty action", emptyAction, true, false, qmxHTTPSendData::kCreated},
      {"the channel refuses", request("1004", 1), true, true, qmxHTTPSendData::kEnded},
  };
  auto channel = channelToBroker();
  ASSERT_NE(channel, nullptr);
  const intptr_t connectType = g_nConnectType.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::NotificationLog posts(qmxHTTPSendData::kOnFinishLoad);
    auto delegate = std::make_shared<FullDelegate>();
    auto sender = qmxHTTPSendData::create(c.dict);
    sender->setQmxdelegate(delegate);
    // The connection type is global, so it is changed only around the send and put back straight
    // afterwards, before the checks.
    if (c.connectNone) g_nConnectType = kqmxConnectNone;
    // A return of 0 is how the caller learns that nothing was sent; the delegate and the
    // notification stay silent in that case.
    EXPECT_EQ(sender->socketSendData(c.channel ? channel : nullptr), 0u);
    g_nConnectType = connectType;
    EXPECT_EQ(sender->nSendRecv(), c.wantState);
    EXPECT_FALSE(listed(*channel, sender.get()));
    // An answer for a request that is not waiting is ignored.
    auto answer = answerWithKey(qmxKeyReqno(nullptr, 1));
    // The key belongs to request number 1, the number used in the rows that carry a Reqno, so for
    // those it is the state that makes the request ignore the answer.
    EXPECT_EQ(sender->OnCommNotify(reinterpret_cast<uintptr_t>(answer.get()), 0), 0u);
    clock_.advance(31);
    EXPECT_TRUE(delegate->outcomes().empty());
    EXPECT_TRUE(posts.objects().empty());
  }
}

// What arrives while the channel is still sending, simulated from inside the send through the
// channel's header hook: the request must already be waiting, and end exactly once.
TEST_F(qmxHTTPSendDataTest, AnOutcomeDuringTheSendIsReportedOnce) {
  enum class During { Answer, Failure, TimeOut };
  struct Case {
    const char* why;
    During during;
    bool refused;
    // Whether the send returns a tag. It does so even when the request has already ended inside
    // the call, because the data still went out.
    bool wantSent;
    std::vector<std::string> wantOutcomes;
    std::vector<std::string> wantPosts;
  };
  const std::string key = qmxKeyReqno(nullptr, 6);
  const Case cases[] = {
      {"answer before the send returns", During::Answer, false, true, {"answer3:" + key},
       {"ShowIndicator=1", "(null)"}},
      {"failure during a send that went out", During::Failure, false, true, {"error1"},
       {"ShowIndicator=1", "(null)"}},
      {"time-out during a send that went out", During::TimeOut, false, true, {"error0"},
       {"ShowIndicator=1", "(null)"}},
      {"failure during a refused send: the caller reports", During::Failure, true, false, {}, {}},
  };
  brokersim::BrokerConfig config;
  config.defaultAnswer = std::nullopt;
  // Declared outside the loop because the hook captures it, like during, by reference: one hook
  // then acts on whichever request and event the present case has set.
  std::shared_ptr<qmxHTTPSendData> current;
  During during = During::Answer;
  const auto hook = [&](platform::Object&, const std::any&, const std::any&) {
    if (during == During::Answer) {
      auto answer = answerWithKey(key);
      current->OnCommNotify(reinterpret_cast<uintptr_t>(answer.get()), 0);
    } else if (during == During::Failure) {
      current->OnNotify(8, 0);
    } else {
      // Well beyond the 5 seconds the request is given below, so its timer fires while the send is
      // still on the stack.
      clock_.advance(30);
    }
    return std::any();
  };
  const intptr_t connectType = g_nConnectType.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh link per case: the clock jumps far ahead of the loopback network's heartbeats.
    qmxMoblieStockComm::freeShareInstance(2);
    auto channel = channelToBroker(config);
    ASSERT_NE(channel, nullptr);
    // Connected first: a time-out inside the send moves the clock past a connect still pending.
    channel->onInitGCDDataSocket();
    ASSERT_TRUE(serveUntil([&] { return channel->dataSocket() && channel->dataSocket()->isConnected(); }));
    platform::MethodRegistry::shared().addMethod(*channel, std::string(qmxMoblieStockComm::kAddCommHeadHook), hook);
    testsupport::NotificationLog posts(qmxHTTPSendData::kOnFinishLoad);
    auto delegate = std::make_shared<FullDelegate>();
    // Has to be assigned before the send, since the hook uses it from inside that call.
    current = qmxHTTPSendData::create(request("1004", 6));
    current->setQmxdelegate(delegate);
    during = c.during;
    if (c.refused) g_nConnectType = kqmxConnectNone;
    const uintptr_t tag = current->socketSendData(channel, 5);
    g_nConnectType = connectType;
    EXPECT_EQ(tag > 0, c.wantSent);
    // Checked without serving the queue first: the outcome was produced inside the send, so it
    // must already be in the log when the call returns.
    EXPECT_EQ(delegate->outcomes(), c.wantOutcomes);
    EXPECT_EQ(posts.objects(), c.wantPosts);
    EXPECT_EQ(current->nSendRecv(), qmxHTTPSendData::kEnded);
    EXPECT_FALSE(listed(*channel, current.get()));
    // The time-out was cancelled with the end.
    clock_.advance(60);
    EXPECT_EQ(delegate->outcomes(), c.wantOutcomes);
    // Taken off before the next case frees this channel and registers the hook on a new one.
    platform::MethodRegistry::shared().removeMethod(*channel, qmxMoblieStockComm::kAddCommHeadHook);
  }
  current.reset();
}

// A parsed answer of action 1004 with these fields after its header.
std::shared_ptr<qmxNewMSParse> answerWithFields(const std::vector<std::pair<std::string, std::string>>& fields) {
  // A twelve-byte header with an empty key: the same layout as in answerWithKey, with key length 0
  // and no key bytes.
  std::vector<uint8_t> record = {0xEC, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const auto& [name, value] : fields) {
    record.push_back(static_cast<uint8_t>(name.size()));
    record.push_back(0);
    record.insert(record.end(), name.begin(), name.end());
    // The value length takes four bytes, lowest first. The 61 KB value has 62464 bytes, or 0xF400,
    // written as 00 F4 00 00. A field "Name" with value "x" takes 2 + 4 + 4 + 1 = 11 bytes in all.
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(value.size() >> (8 * i)));
    record.insert(record.end(), value.begin(), value.end());
  }
  auto answer = std::make_shared<qmxNewMSParse>();
  answer->setActionAns2013(record);
  return answer;
}

std::string text(const platform::Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(qmxHTTPSendDataTest, ThePageGetsTheAnswersJsonUpToTheCapAndTheErrorObjectAbove) {
  const auto small = answerWithFields({{"ErrorNo", "0"}, {"Name", "x"}});
  // This text is 42 bytes long, which is where the caps of 42 and 41 in the table come from;
  // changing a name or value here means changing both. Field names come out in upper case and the
  // action is added as a field.
  const std::string smallText = R"({"ACTION":"1004","ERRORNO":"0","NAME":"x"})";
  // Zero bytes are six bytes each as JSON: 61 KB of them would be a 366 KB reply.
  const auto bomb = answerWithFields({{"ErrorNo", "0"}, {"Data", std::string(61 * 1024, '\0')}});
  struct Case {
    const char* why;
    const char* setting;  // nullptr: none
    std::shared_ptr<qmxNewMSParse> answer;
    std::string want;
  };
  const Case cases[] = {
      {"the default cap of 16 MiB", nullptr, small, smallText},
      {"exactly at the cap", "42", small, smallText},
      {"one byte over the cap", "41", small, R"({"ERRORNO":"-1"})"},
      {"an answer whose text is far over the cap", "65536", bomb, R"({"ERRORNO":"-1"})"},
      {"an answer without fields", nullptr, std::make_shared<qmxNewMSParse>(), R"({"ERRORNO":"-1"})"},
      {"a setting that is not a number: the default", "lots", small, smallText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Rewritten for every case, with an empty table when there is no setting, so that the cap of
    // one case cannot carry over into the next.
    app_.writeStringsTable("qmxappsys", c.setting ? testsupport::TempAppBundle::Entries{{"qmxapp_maxpagereplybytes", c.setting}}
                                                  : testsupport::TempAppBundle::Entries{});
    EXPECT_EQ(text(qmxHTTPSendData::pageReplyBody(*c.answer)), c.want);
  }
  app_.writeStringsTable("qmxappsys", {});
  EXPECT_EQ(qmxHTTPSendData::maxPageReplyBytes(), 16u * 1024 * 1024);
}

TEST_F(qmxHTTPSendDataTest, ThePageReplyTraceMasksSecrets) {
  const auto answer = answerWithFields({{"Token", "tok-secret"}, {"UserPwd", "pwd-secret"}, {"Name", "visible"}});
  // Raised so that the reply trace is written to stderr, and set back to 0 once the output has
  // been captured.
  g_qmxLogLevel = 4;
  testing::internal::CaptureStderr();
  const std::string body = text(qmxHTTPSendData::pageReplyBody(*answer));
  const std::string console = testing::internal::GetCapturedStderr();
  g_qmxLogLevel = 0;
  EXPECT_NE(body.find("tok-secret"), std::string::npos) << "the page itself gets the answer as it is";
  // Shows that the trace was really written. Without this, the checks that the masked values are
  // absent would also pass on empty output.
  EXPECT_NE(console.find("ajax应答JSON:"), std::string::npos);
  // An ordinary field must stay readable, so masking has to go by field and not blank out the
  // whole reply.
  EXPECT_NE(console.find("visible"), std::string::npos);
  EXPECT_EQ(console.find("tok-secret"), std::string::npos);
  EXPECT_EQ(console.find("pwd-secret"), std::string::npos);
}

}  // namespace
