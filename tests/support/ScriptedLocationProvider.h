#pragma once
// A position source for tests. It records what it was asked, and answers from a script:
// each scripted report is delivered on the main queue a given number of clock seconds after
// the next start of updates (so a manual clock or a waiting run loop brings it), or at once
// with deliver(). Reports scheduled for a start are dropped when updates stop first.
//
//   auto provider = std::make_shared<testsupport::ScriptedLocationProvider>();
//   provider->script(2.0, testsupport::ScriptedLocationProvider::location(113.9, 22.5));
//   qmxNSLocation::setLocationProviderFactory([provider] { return provider; });

#include <cstdint>
#include <memory>
#include <vector>

#include "Kestrum/base/qmxLocationProvider.h"

namespace testsupport {

class ScriptedLocationProvider : public qmxLocationProvider,
                                 public std::enable_shared_from_this<ScriptedLocationProvider> {
 public:
  struct Report {
    enum class Kind { Location, Failure, Authorization };
    Kind kind = Kind::Location;
    qmxLocationCoordinate coordinate;
    int code = 0;  // error code or authorization status
  };
  static Report location(double longitude, double latitude);
  static Report failure(int errorCode);
  static Report authorization(int status);

  // Delivered `afterSeconds` after the next start of updates.
  void script(double afterSeconds, Report report);
  // Delivers now, on the calling thread.
  void deliver(const Report& report);

  void setDelegate(std::weak_ptr<qmxLocationProviderDelegate> delegate) override { delegate_ = std::move(delegate); }
  bool canRequestAlwaysAuthorization() const override { return offersAlwaysAuthorization; }
  void requestAlwaysAuthorization() override { ++authorizationRequests; }
  void startUpdatingLocation() override;
  void stopUpdatingLocation() override;

  bool offersAlwaysAuthorization = true;
  int authorizationRequests = 0;
  int startCount = 0;
  int stopCount = 0;
  bool updating = false;

 private:
  struct Pending {
    double afterSeconds = 0;
    Report report;
  };
  std::weak_ptr<qmxLocationProviderDelegate> delegate_;
  std::vector<Pending> script_;
  uint64_t generation_ = 0;  // counts stops; reports scheduled before a stop are dropped
};

}  // namespace testsupport
