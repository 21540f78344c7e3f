#pragma once
// qmxNSLocation: the device position for the application's web pages. The host starts and
// stops updates; the shared instance keeps the last position as two texts ("%0.10f" of
// longitude and latitude) and a flag that the last request has ended, and tells the user
// once per failure report when location access is denied.
//
// States of a request: not started (texts "", bGetOk NO), waiting (texts "", bGetOk NO),
// answered (texts set, or "" after a failure; bGetOk YES). Once answered the flag stays
// YES; later updates only replace the texts.
//
// Threads: everything runs on the main thread, except the readers of the texts and the
// flags, which the local web bridge calls from its connection queue.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kestrum/base/qmxLocationProvider.h"

class qmxNSLocation : public qmxLocationProviderDelegate, public std::enable_shared_from_this<qmxNSLocation> {
 public:
  using Completion = std::function<void(const std::string& gpsX, const std::string& gpsY)>;
  using ProviderFactory = std::function<std::shared_ptr<qmxLocationProvider>()>;

  // How long getLocation(completion) waits for an answer by default, seconds.
  static constexpr double kDefaultWaitTimeout = 30;

  ~qmxNSLocation() override;
  qmxNSLocation(const qmxNSLocation&) = delete;
  qmxNSLocation& operator=(const qmxNSLocation&) = delete;

  // Creates the shared instance when there is none; creating it starts nothing.
  static void initShareClass();
  static std::shared_ptr<qmxNSLocation> getShareClass();
  // Forgets the shared instance; when the last holder lets it go, its updates stop.
  static void freeShareClass();

  // Makes the position source when the first request starts. Without a factory (or when it
  // gives nothing) the device has no position source and every request ends at once as a
  // failure without an alert.
  static void setLocationProviderFactory(ProviderFactory factory);

  // Starts (or restarts) position updates. The first call empties the texts and clears the
  // flag, makes the source and asks it for permanent authorization.
  void getLocation();
  // getLocation on the shared instance.
  static void startUpdatingLocation();
  // Stops the updates when there is a source; the last position stays.
  void stopUpdatingLocation();
  // getLocation, then waits on the main run loop until the request has ended and calls the
  // completion once, on the main thread, with the two texts. After waitTimeout seconds
  // without an answer it calls it with two empty texts instead. Called off the main thread,
  // the whole request moves to the main queue.
  void getLocation(Completion completion);

  std::string strGpsX() const;
  void setStrGpsX(std::string text);
  std::string strGpsY() const;
  void setStrGpsY(std::string text);
  bool bGetOk() const { return bGetOk_.load(); }
  void setBGetOk(bool ok) { bGetOk_.store(ok); }
  // YES: no alert when location access is denied.
  bool bHiddenTips() const { return bHiddenTips_.load(); }
  void setBHiddenTips(bool hidden) { bHiddenTips_.store(hidden); }
  double waitTimeout() const { return waitTimeout_.load(); }
  void setWaitTimeout(double seconds) { waitTimeout_.store(seconds); }

  // The source's reports.
  void didChangeAuthorizationStatus(qmxLocationProvider& provider, int status) override;
  void didUpdateToLocation(qmxLocationProvider& provider, const qmxLocationCoordinate& newLocation) override;
  void didFailWithError(qmxLocationProvider& provider, int errorCode) override;

 private:
  qmxNSLocation() = default;
  void setTexts(std::string gpsX, std::string gpsY);
  void showServiceOffAlert() const;

  std::shared_ptr<qmxLocationProvider> clManager_;  // main thread only
  mutable std::mutex textMutex_;
  std::string strGpsX_;  // guarded by textMutex_
  std::string strGpsY_;  // guarded by textMutex_
  std::atomic<bool> bGetOk_{false};
  std::atomic<bool> bHiddenTips_{false};
  std::atomic<double> waitTimeout_{kDefaultWaitTimeout};
};
