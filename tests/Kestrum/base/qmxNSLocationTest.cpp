/*
 * Drives the shared location object with a scripted position source and a hand-moved clock, and
 * checks what it stores and when it calls back. A request starts the source and waits for a
 * position, a failure or the timeout; the completion then gets two texts, which are empty when
 * there is no position. The fixture renews the shared instance together with its source, because
 * the source is made once per instance. Alerts, the source factory and the instance are
 * process-wide, so set-up and tear-down both reset them.
 */
#include "Kestrum/base/qmxNSLocation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedLocationProvider.h"

using platform::AlertView;
using platform::Dialog;
using platform::RunLoop;
using testsupport::ScriptedLocationProvider;

namespace {

// What the completion was called with, and where.
struct Answers {
  struct Answer {
    std::string gpsX;
    std::string gpsY;
    bool onMainThread = false;
    double at = 0;  // clock seconds since the test began
    // Times are compared exactly, without tolerance, which works because the clock moves only as
    // the test drives it.
    friend bool operator==(const Answer&, const Answer&) = default;
    friend void PrintTo(const Answer& a, std::ostream* os) {
      *os << "(\"" << a.gpsX << "\", \"" << a.gpsY << "\", " << (a.onMainThread ? "main" : "other") << ", t=" << a.at
          << ")";
    }
  };
  std::vector<Answer> list;

  // The returned callback refers to this object and to the clock, so both must outlive any request
  // that may still call it.
  qmxNSLocation::Completion completion(const testsupport::ManualClock& clock) {
    return [this, &clock](const std::string& x, const std::string& y) {
      list.push_back({x, y, RunLoop::isMainThread(), clock.elapsed()});
    };
  }
};

class qmxNSLocationTest : public testing::Test {
 protected:
  void SetUp() override {
    Dialog::clearRegistry();
    useNewProvider();
  }
  void TearDown() override {
    // The instance goes first, then the factory, so the next test does not inherit a source
    // scripted here.
    qmxNSLocation::freeShareClass();
    qmxNSLocation::setLocationProviderFactory(nullptr);
    Dialog::clearRegistry();
  }

  // A fresh shared instance whose source is a fresh scripted provider.
  void useNewProvider() {
    // The old instance must go before the new one is fetched, or getShareClass would return the
    // one still tied to the earlier source.
    qmxNSLocation::freeShareClass();
    provider = std::make_shared<ScriptedLocationProvider>();
    // The lambda holds its own copy of the pointer, so it keeps handing out this source even after
    // the member is reassigned.
    qmxNSLocation::setLocationProviderFactory([p = provider] { return p; });
    location = qmxNSLocation::getShareClass();
  }

  testsupport::ManualClock clock;
  std::shared_ptr<ScriptedLocationProvider> provider;
  std::shared_ptr<qmxNSLocation> location;
  Answers answers;
};

TEST_F(qmxNSLocationTest, BeforeAnyRequestNothingIsStartedOrAnswered) {
  EXPECT_EQ(qmxNSLocation::getShareClass(), location);
  EXPECT_FALSE(location->bGetOk());
  EXPECT_EQ(location->strGpsX(), "");
  EXPECT_EQ(location->strGpsY(), "");
  // Stopping before any request must not create or touch the source, hence the zero stop count
  // below.
  location->stopUpdatingLocation();
  EXPECT_EQ(provider->startCount, 0);
  EXPECT_EQ(provider->stopCount, 0);
  EXPECT_EQ(provider->authorizationRequests, 0);
}

TEST_F(qmxNSLocationTest, APositionAnswersTheWaitWithTenDecimals) {
  provider->script(3, ScriptedLocationProvider::location(113.9, 22.5));
  location->getLocation(answers.completion(clock));

  // The list is already filled when getLocation returns, so a request on the main thread waits
  // there. The source reports at second 3, and 113.9 is padded to ten decimals.
  EXPECT_EQ(answers.list, (std::vector<Answers::Answer>{{"113.9000000000", "22.5000000000", true, 3}}));
  EXPECT_TRUE(location->bGetOk());
  EXPECT_EQ(provider->startCount, 1);
  EXPECT_EQ(provider->authorizationRequests, 1) << "the first request asks for permanent authorization";
}

TEST_F(qmxNSLocationTest, WithoutAnAnswerTheWaitEndsAtTheTimeoutWithEmptyTextsOnce) {
  EXPECT_DOUBLE_EQ(location->waitTimeout(), qmxNSLocation::kDefaultWaitTimeout);
  // Nothing is scripted, so only the timeout can end this wait, at second 10.
  location->setWaitTimeout(10);
  location->getLocation(answers.completion(clock));

  EXPECT_EQ(answers.list, (std::vector<Answers::Answer>{{"", "", true, 10}}));
  EXPECT_FALSE(location->bGetOk()) << "the request itself is still open";

  provider->deliver(ScriptedLocationProvider::location(1.5, 2.25));
  // Moving well past the timeout and draining the loop gives any leftover timer or queued callback
  // its chance to fire a second time.
  clock.advance(60);
  RunLoop::main().runPending();
  EXPECT_EQ(answers.list.size(), 1u) << "a late position calls nobody back";
  EXPECT_TRUE(location->bGetOk());
  EXPECT_EQ(location->strGpsX(), "1.5000000000");
  EXPECT_EQ(location->strGpsY(), "2.2500000000");
}

TEST_F(qmxNSLocationTest, FailuresGiveEmptyTextsAndDeniedAccessShowsTheAlertUnlessHidden) {
  struct Case {
    const char* why;
    int errorCode;
    bool hiddenTips;
    bool alert;
  };
  const Case cases[] = {
      {"access denied", qmxLocationProvider::kErrorDenied, false, true},
      {"access denied, tips hidden", qmxLocationProvider::kErrorDenied, true, false},
      {"another error", qmxLocationProvider::kErrorLocationUnknown, false, false},
      {"an unknown error code", 17, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    useNewProvider();
    Dialog::clearRegistry();
    answers.list.clear();
    location->setBHiddenTips(c.hiddenTips);
    // The position comes at second 1 and the failure at second 2. Once the clock has moved on by
    // 5, the failure must have wiped the texts that the position left.
    provider->script(1, ScriptedLocationProvider::location(5, 6));
    provider->script(2, ScriptedLocationProvider::failure(c.errorCode));
    location->getLocation(answers.completion(clock));
    location->getLocation(answers.completion(clock));  // the earlier position already answered
    clock.advance(5);

    EXPECT_EQ(location->strGpsX(), "");
    EXPECT_EQ(location->strGpsY(), "");
    EXPECT_TRUE(location->bGetOk());
    // Stops the test on a wrong count, since the code below uses the top alert without checking
    // that there is one.
    ASSERT_EQ(AlertView::visibleAlerts().size(), c.alert ? 1u : 0u);
    if (!c.alert) continue;
    auto alert = AlertView::topAlert();
    EXPECT_EQ(alert->title(), "系统提示");
    EXPECT_EQ(alert->message(), "\"定位\"服务未开启,请到系统设置->隐私->定位中开启后再使用该功能!");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"确定"});
    alert->pressButton(0);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
  }
}

TEST_F(qmxNSLocationTest, EveryDeniedReportShowsItsOwnAlertAndTheWaitAnswersEmptyTexts) {
  provider->script(2, ScriptedLocationProvider::failure(qmxLocationProvider::kErrorDenied));
  location->getLocation(answers.completion(clock));
  EXPECT_EQ(answers.list, (std::vector<Answers::Answer>{{"", "", true, 2}}));
  // The second report arrives while the first alert is still open and adds another one: open
  // alerts are not merged.
  provider->deliver(ScriptedLocationProvider::failure(qmxLocationProvider::kErrorDenied));
  EXPECT_EQ(AlertView::visibleAlerts().size(), 2u);
}

TEST_F(qmxNSLocationTest, ALaterRequestAnswersAtOnceWithTheLastTexts) {
  provider->script(1, ScriptedLocationProvider::location(113.9, 22.5));
  location->getLocation(answers.completion(clock));
  // Arrives between the two requests, with nobody waiting, and replaces the stored texts.
  provider->deliver(ScriptedLocationProvider::location(114, 23));
  location->getLocation(answers.completion(clock));

  ASSERT_EQ(answers.list.size(), 2u);
  // The time is still 1, so the second request did not wait, and 114 and 23 show that it used the
  // latest position rather than the first answer.
  EXPECT_EQ(answers.list[1], (Answers::Answer{"114.0000000000", "23.0000000000", true, 1}));
  EXPECT_EQ(provider->startCount, 2) << "updates are restarted";
  EXPECT_EQ(provider->authorizationRequests, 1) << "the source is made once";
}

TEST_F(qmxNSLocationTest, StoppingKeepsTheLastPositionAndFreeingStopsTheSource) {
  // The static call works on the shared instance, which is why the fixture's provider counts the
  // start.
  qmxNSLocation::startUpdatingLocation();
  EXPECT_EQ(provider->startCount, 1);
  provider->deliver(ScriptedLocationProvider::location(10, 20));
  location->stopUpdatingLocation();
  EXPECT_EQ(provider->stopCount, 1);
  EXPECT_EQ(location->strGpsX(), "10.0000000000");
  EXPECT_TRUE(location->bGetOk());

  qmxNSLocation::freeShareClass();
  // The fixture holds the old instance as well, so its reference is dropped before the stop count
  // is read. The count goes from 1 to 2 although updates had already been stopped.
  location.reset();
  EXPECT_EQ(provider->stopCount, 2);
  auto fresh = qmxNSLocation::getShareClass();
  EXPECT_FALSE(fresh->bGetOk());
  EXPECT_EQ(fresh->strGpsX(), "");
}

// Of the statuses 0 to 4, only 3 leaves the request count unchanged.
TEST_F(qmxNSLocationTest, EveryStatusButPermanentAuthorizationAsksAgain) {
  location->getLocation();
  ASSERT_EQ(provider->authorizationRequests, 1);
  const struct {
    int status;
    int asks;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // The count keeps growing from case to case, so each one is measured as a difference.
    const int before = provider->authorizationRequests;
    provider->deliver(ScriptedLocationProvider::authorization(c.status));
    EXPECT_EQ(provider->authorizationRequests - before, c.asks);
  }

  useNewProvider();
  // Must be set before the first request, because that is when the source would be asked.
  provider->offersAlwaysAuthorization = false;
  location->getLocation();
  provider->deliver(ScriptedLocationProvider::authorization(2));
  EXPECT_EQ(provider->authorizationRequests, 0) << "a source without that request is not asked";
  EXPECT_EQ(provider->startCount, 1);
}

TEST_F(qmxNSLocationTest, ARequestFromAnotherThreadIsAnsweredOnTheMainThread) {
  provider->script(4, ScriptedLocationProvider::location(1, 2));
  std::thread worker([&] { location->getLocation(answers.completion(clock)); });
  // Joining first means the main thread reads the list and the counts only after the worker has
  // finished with them.
  worker.join();
  EXPECT_TRUE(answers.list.empty());
  EXPECT_EQ(provider->startCount, 0) << "nothing runs off the main thread";

  // The request was only queued for the main loop and starts when the loop runs here. The
  // condition ends the run at the answer, at second 4, instead of using all 10 seconds.
  RunLoop::main().runFor(10, [&] { return !answers.list.empty(); });
  EXPECT_EQ(answers.list, (std::vector<Answers::Answer>{{"1.0000000000", "2.0000000000", true, 4}}));
}

TEST_F(qmxNSLocationTest, WithoutAPositionSourceRequestsEndAtOnce) {
  qmxNSLocation::freeShareClass();
  qmxNSLocation::setLocationProviderFactory(nullptr);
  location = qmxNSLocation::getShareClass();
  location->getLocation(answers.completion(clock));
  // Time 0 shows that the request does not sit out the timeout when no source can ever report.
  EXPECT_EQ(answers.list, (std::vector<Answers::Answer>{{"", "", true, 0}}));
  EXPECT_TRUE(location->bGetOk());
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

}  // namespace
