#pragma once
// What a position source tells its receiver. Called on the main thread; every operation
// is optional.

struct qmxLocationCoordinate {
  double latitude = 0;
  double longitude = 0;
};

class qmxLocationProvider;

class qmxLocationProviderDelegate {
 public:
  virtual ~qmxLocationProviderDelegate() = default;

  // `status` in the platform's numbering (qmxLocationProvider::kAuthorization...).
  virtual void didChangeAuthorizationStatus(qmxLocationProvider& provider, int status) {
    (void)provider;
    (void)status;
  }
  virtual void didUpdateToLocation(qmxLocationProvider& provider, const qmxLocationCoordinate& newLocation) {
    (void)provider;
    (void)newLocation;
  }
  // `errorCode` in the platform's numbering (qmxLocationProvider::kError...).
  virtual void didFailWithError(qmxLocationProvider& provider, int errorCode) {
    (void)provider;
    (void)errorCode;
  }
};
