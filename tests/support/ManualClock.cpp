/*
 * Switches the shared clock to manual time on construction and back to real time on destruction;
 * the other methods act on that same clock, so two live objects would move one time.
 */
#include "tests/support/ManualClock.h"

#include "platform/core/RunLoop.h"

namespace testsupport {

using platform::Clock;

ManualClock::ManualClock(double wallSecondsSince1970) {
  Clock& clock = Clock::shared();
  clock.useManualTime(wallSecondsSince1970);
  clock.discardAll();
  start_ = clock.now();
}

ManualClock::~ManualClock() {
  Clock& clock = Clock::shared();
  clock.discardAll();
  // Queued main-loop work runs here while time is still manual.
  platform::RunLoop::main().runPending();
  clock.useRealTime();
}

void ManualClock::advance(double seconds) { Clock::shared().advance(seconds); }

platform::Clock::TimePoint ManualClock::now() const { return Clock::shared().now(); }

double ManualClock::wallNow() const { return Clock::shared().wallNow(); }

double ManualClock::elapsed() const { return Clock::toSeconds(now() - start_); }

}  // namespace testsupport
