#pragma once
// Puts the shared clock on manual time for the lifetime of the object, with no timers
// left over from an earlier test, and back on real time afterwards (dropping the timers
// and main-loop work this test left behind). Tests move time with advance().

#include "platform/core/Clock.h"

namespace testsupport {

class ManualClock {
 public:
  // A fixed wall time so timestamps in tests are repeatable (2023-11-14 22:13:20 UTC).
  static constexpr double kDefaultWallTime = 1700000000.0;

  explicit ManualClock(double wallSecondsSince1970 = kDefaultWallTime);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Moves the clock on, firing what falls due (see Clock::advance).
  void advance(double seconds);
  platform::Clock::TimePoint now() const;
  double wallNow() const;
  // Seconds since this object was made.
  double elapsed() const;

 private:
  platform::Clock::TimePoint start_;
};

}  // namespace testsupport
