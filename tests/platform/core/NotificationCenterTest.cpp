/*
 * Checks a centre that passes each posted notification to the observers whose name and sender
 * filters match, in the order they registered and before post() returns. An observer is either a
 * bare handler, removed by its token, or a handler tied to an owner object, which stops when the
 * owner dies and can be removed through the owner's pointer. Several cases remove observers from
 * inside a running handler, where the post under way must respect the removal. The fixture's
 * handlers write to a plain log, which the tests read straight after posting.
 */
#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A private centre per test keeps registrations from leaking between cases.
class NotificationCenterTest : public ::testing::Test {
 protected:
  NotificationCenter center;
  std::vector<std::string> log;

  // Makes a handler that logs entries such as "any:n". The log has no lock, so it suits only tests
  // that post from one thread.
  NotificationCenter::Handler logAs(std::string who) {
    return [this, who](const Notification& n) { log.push_back(who + ":" + n.name); };
  }
};

// An owner for owner-bound observers. It logs the posted object and not the name, as in "alive:1",
// into a vector that it does not own and that must outlive it.
struct Listener {
  std::vector<std::string>* log = nullptr;
  std::string name;
  void on(const Notification& n) { log->push_back(name + ":" + n.object.description()); }
};

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderToMatchingNamesAndSenders) {
  // Only the addresses matter: both hold 0, yet they are different senders.
  int senderA = 0, senderB = 0;
  // A null sender accepts posts from anyone, and the empty name used below accepts every name.
  center.addObserver("QMXNotifi_OnSetServerAddPort", nullptr, logAs("any"));
  center.addObserver("QMXNotifi_OnSetServerAddPort", &senderA, logAs("fromA"));
  center.addObserver("", nullptr, logAs("all"));
  center.addObserver("other", nullptr, logAs("other"));
  struct Case {
    const char* why;
    std::string name;
    const void* sender;
    std::vector<std::string> expected;
  };
  // Null is a wildcard only on the observer's side: a post without a sender does not reach an
  // observer bound to A.
  const std::vector<Case> kCases = {
      {"from A reaches every matching observer in order", "QMXNotifi_OnSetServerAddPort", &senderA,
       {"any:QMXNotifi_OnSetServerAddPort", "fromA:QMXNotifi_OnSetServerAddPort", "all:QMXNotifi_OnSetServerAddPort"}},
      {"from B skips the observer of A", "QMXNotifi_OnSetServerAddPort", &senderB,
       {"any:QMXNotifi_OnSetServerAddPort", "all:QMXNotifi_OnSetServerAddPort"}},
      {"no sender skips the observer of A", "QMXNotifi_OnSetServerAddPort", nullptr,
       {"any:QMXNotifi_OnSetServerAddPort", "all:QMXNotifi_OnSetServerAddPort"}},
      {"unobserved name reaches only the catch-all", "nobody", &senderA, {"all:nobody"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    log.clear();
    center.post(c.name, c.sender);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(NotificationCenterTest, CarriesSenderObjectAndUserInfo) {
  int poster = 0;
  Notification seen;
  // Copies the notification so that its contents can be checked after the post is over.
  center.addObserver("QMXNotifi_OnGetServerAddPort", nullptr, [&](const Notification& n) { seen = n; });
  center.post("QMXNotifi_OnGetServerAddPort", &poster, Value("62"), Value(Dictionary{{"UpDateURL", "u"}}));
  EXPECT_EQ(seen.senderAs<int>(), &poster);
  EXPECT_EQ(seen.object, Value("62"));
  ASSERT_TRUE(seen.userInfo.isDictionary());
  EXPECT_EQ((*seen.userInfo.asDictionary())["UpDateURL"], Value("u"));
}

TEST_F(NotificationCenterTest, DestroyedOwnerIsNeverCalled) {
  auto alive = std::make_shared<Listener>(Listener{&log, "alive"});
  auto gone = std::make_shared<Listener>(Listener{&log, "gone"});
  // Gets its owner as a parameter and captures nothing, so the handler itself does not keep the
  // owner alive.
  auto on = [](Listener& l, const Notification& n) { l.on(n); };
  center.addObserver(gone, "n", nullptr, on);
  center.addObserver(alive, "n", nullptr, on);
  // Must destroy the listener, which works only if the centre does not hold a strong reference to
  // it.
  gone.reset();
  center.post("n", nullptr, Value("1"));
  EXPECT_EQ(log, std::vector<std::string>{"alive:1"});
  EXPECT_EQ(center.observerCount(), 1u);
}

TEST_F(NotificationCenterTest, RemovalDuringAPostIsSafe) {
  struct Case {
    const char* why;
    int removerIndex;  // which observer removes
    int removedIndex;  // whom it removes
    std::vector<std::string> firstPost;
    std::vector<std::string> secondPost;
  };
  // An observer removed before its turn must be skipped even in the post under way, so the list
  // cannot be fixed once when the post begins. In the last two rows the remover runs again in the
  // second post, so removing a spent token must do no harm.
  const Case kCases[] = {
      {"removes itself: the next observer still runs", 1, 1, {"0", "1", "2"}, {"0", "2"}},
      {"removes a later one: it is not called", 0, 2, {"0", "1"}, {"0", "1"}},
      {"removes an earlier one", 2, 0, {"0", "1", "2"}, {"1", "2"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    NotificationCenter local;
    std::vector<std::string> got;
    // Sized in advance because the handlers reach it by reference and look up a token that may
    // have been filled in after they were made.
    std::vector<NotificationCenter::Token> tokens(3);
    for (int i = 0; i < 3; ++i) {
      tokens[i] = local.addObserver("n", nullptr, [&, i](const Notification&) {
        got.push_back(std::to_string(i));
        if (i == c.removerIndex) local.removeObserver(tokens[c.removedIndex]);
      });
    }
    local.post("n");
    EXPECT_EQ(got, c.firstPost);
    got.clear();
    local.post("n");
    EXPECT_EQ(got, c.secondPost);
  }
}

TEST_F(NotificationCenterTest, ManyObserversOfOneNameRunInOrderAndRemovalsStillHold) {
  struct Case {
    const char* why;
    int observers;
    int removerIndex;  // -1: nobody removes
    int removedIndex;
  };
  const Case kCases[] = {
      {"one", 1, -1, 0},        {"four", 4, -1, 0},         {"five", 5, -1, 0},
      {"nine", 9, -1, 0},       {"an early one removes a late one", 9, 1, 7},
      {"a late one removes a later one", 9, 5, 8},          {"a late one removes itself", 6, 5, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    NotificationCenter local;
    std::vector<int> got;
    std::vector<NotificationCenter::Token> tokens(static_cast<size_t>(c.observers));
    for (int i = 0; i < c.observers; ++i) {
      // Placed between the observers of "n"; if a post of "n" reached one, a -1 would appear in
      // the result.
      local.addObserver("other", nullptr, [&](const Notification&) { got.push_back(-1); });
      tokens[static_cast<size_t>(i)] = local.addObserver("n", nullptr, [&, i](const Notification&) {
        got.push_back(i);
        if (i == c.removerIndex) local.removeObserver(tokens[static_cast<size_t>(c.removedIndex)]);
      });
    }
    local.post("n");
    std::vector<int> want;
    for (int i = 0; i < c.observers; ++i) {
      // The removed observer is missing only if its turn was still to come. With nine observers, 1
      // removing 7 gives 0 to 6 and 8, while 5 removing itself among six still gives 0 to 5.
      if (c.removerIndex >= 0 && i == c.removedIndex && c.removedIndex > c.removerIndex) continue;
      want.push_back(i);
    }
    EXPECT_EQ(got, want);
  }
}

TEST_F(NotificationCenterTest, OwnerRemovingItselfDuringItsCallIsSafe) {
  auto listener = std::make_shared<Listener>(Listener{&log, "l"});
  // Ends its own registration and then goes on using the listener and the notification, so both
  // must stay valid until the handler returns.
  center.addObserver(listener, "n", nullptr, [this](Listener& l, const Notification& n) {
    center.removeObserver(&l);
    l.on(n);
  });
  center.addObserver("n", nullptr, logAs("next"));
  center.post("n", nullptr, Value("x"));
  center.post("n", nullptr, Value("y"));
  EXPECT_EQ(log, (std::vector<std::string>{"l:x", "next:n", "next:n"}));
}

TEST_F(NotificationCenterTest, RemovalByOwnerNameAndSender) {
  auto l = std::make_shared<Listener>(Listener{&log, "l"});
  int senderA = 0;
  std::function<void(Listener&, const Notification&)> on = [](Listener& x, const Notification& n) { x.on(n); };
  center.addObserver(l, "a", nullptr, on);
  center.addObserver(l, "b", &senderA, on);
  center.addObserver(l, "b", nullptr, on);
  // Owner, name and sender must all match, so only the second registration goes; the one for "b"
  // without a sender stays, leaving two.
  center.removeObserver(l.get(), "b", &senderA);
  EXPECT_EQ(center.observerCount(), 2u);
  // Here the empty name and null sender act as wildcards, so the two left under "a" and "b" both
  // go.
  center.removeObserver(l.get(), "", nullptr);
  EXPECT_EQ(center.observerCount(), 0u);
  center.addObserver(l, "a", nullptr, on);
  center.removeObserver(static_cast<const void*>(l.get()));
  center.post("a", nullptr, Value("z"));
  EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, PostsFromManyThreadsWhileObserversComeAndGo) {
  std::atomic<int> calls{0};
  // The one lasting observer, which has to be called once for each of the 4 × 500 = 2000 posts.
  auto keep = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // Dies at the end of each round, so owners expire in one thread while others are posting
        // the same name.
        auto owner = std::make_shared<int>(i);
        std::function<void(int&, const Notification&)> on = [](int&, const Notification&) {};
        center.addObserver(owner, "n", nullptr, on);
        center.post("n");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls, 2000);
  center.removeObserver(keep);
  // None of the 2000 registrations with dead owners may still be counted once the lasting observer
  // is gone.
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterDefaultTest, DefaultCenterIsOneObject) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace platform
