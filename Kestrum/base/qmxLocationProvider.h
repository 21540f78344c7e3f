#pragma once
// The device's position source, in place of the platform's location manager. The host
// installs a factory for it (qmxNSLocation::setLocationProviderFactory); tests install a
// scripted one. A provider gives the best accuracy it has and tells its delegate (not
// retained) on the main thread, never from inside the call that started the work.

#include <memory>

#include "Kestrum/base/qmxLocationProviderDelegate.h"

class qmxLocationProvider {
 public:
  // Error codes, the platform's numbering.
  static constexpr int kErrorLocationUnknown = 0;
  static constexpr int kErrorDenied = 1;  // location services off or access refused

  // Authorization statuses, the platform's numbering.
  static constexpr int kAuthorizationNotDetermined = 0;
  static constexpr int kAuthorizationRestricted = 1;
  static constexpr int kAuthorizationDenied = 2;
  static constexpr int kAuthorizationAlways = 3;
  static constexpr int kAuthorizationWhenInUse = 4;

  virtual ~qmxLocationProvider() = default;

  virtual void setDelegate(std::weak_ptr<qmxLocationProviderDelegate> delegate) = 0;
  // False when this source has no request for permanent authorization.
  virtual bool canRequestAlwaysAuthorization() const { return true; }
  virtual void requestAlwaysAuthorization() {}
  // Starts (or restarts) updates; positions keep arriving until stopped.
  virtual void startUpdatingLocation() = 0;
  virtual void stopUpdatingLocation() = 0;
};
