/*
 * Plays the part of a location source by turning scripted reports into timers on the shared clock
 * when updates start. Each timer ends in deliver(), which passes the report to the delegate, and a
 * generation number cancels timers left from before a stop.
 */
#include "tests/support/ScriptedLocationProvider.h"

#include "platform/core/Clock.h"

namespace testsupport {

ScriptedLocationProvider::Report ScriptedLocationProvider::location(double longitude, double latitude) {
  Report r;
  r.kind = Report::Kind::Location;
  r.coordinate.longitude = longitude;
  r.coordinate.latitude = latitude;
  return r;
}

ScriptedLocationProvider::Report ScriptedLocationProvider::failure(int errorCode) {
  Report r;
  r.kind = Report::Kind::Failure;
  r.code = errorCode;
  return r;
}

ScriptedLocationProvider::Report ScriptedLocationProvider::authorization(int status) {
  Report r;
  r.kind = Report::Kind::Authorization;
  r.code = status;
  return r;
}

void ScriptedLocationProvider::script(double afterSeconds, Report report) {
  script_.push_back({afterSeconds, report});
}

// Does not look at `updating`, so a direct call reaches the delegate even while stopped; with the
// delegate gone the report is dropped.
void ScriptedLocationProvider::deliver(const Report& report) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  switch (report.kind) {
    case Report::Kind::Location: delegate->didUpdateToLocation(*this, report.coordinate); break;
    case Report::Kind::Failure: delegate->didFailWithError(*this, report.code); break;
    case Report::Kind::Authorization: delegate->didChangeAuthorizationStatus(*this, report.code); break;
  }
}

void ScriptedLocationProvider::startUpdatingLocation() {
  ++startCount;
  updating = true;
  const uint64_t generation = generation_;
  std::weak_ptr<ScriptedLocationProvider> weak = weak_from_this();
  platform::Clock& clock = platform::Clock::shared();
  for (const Pending& p : script_) {
    // The weak pointer keeps a pending timer from prolonging the provider's life. A start at
    // generation 0 followed by a stop leaves 1, so the timer finds 0 != 1 and stays silent, even
    // after a restart.
    clock.schedule(clock.after(p.afterSeconds), nullptr, [weak, generation, report = p.report] {
      auto self = weak.lock();
      if (self && self->generation_ == generation) self->deliver(report);
    });
  }
  script_.clear();
}

void ScriptedLocationProvider::stopUpdatingLocation() {
  ++stopCount;
  updating = false;
  ++generation_;
}

}  // namespace testsupport
