/*
 * Keeps one shared object that turns the reports of a position source into two texts and a flag
 * saying that a request has ended. A request creates the source on first use and starts it; the
 * source then reports back through the delegate methods, which write the texts before they raise
 * the flag. The completion form of getLocation runs the main loop until that flag is up or the
 * time limit passes. One mutex guards the shared pointer and the factory, another the texts of an
 * instance.
 */
#include "Kestrum/base/qmxNSLocation.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/AlertView.h"

namespace {

std::mutex g_shareMutex;
std::shared_ptr<qmxNSLocation> pqmxNSLocation;  // guarded by g_shareMutex
qmxNSLocation::ProviderFactory g_providerFactory;  // guarded by g_shareMutex

// The factory is copied under the lock but called after it is released, so a factory that itself
// uses the shared instance does not block on g_shareMutex.
std::shared_ptr<qmxLocationProvider> makeProvider() {
  qmxNSLocation::ProviderFactory factory;
  {
    std::lock_guard lock(g_shareMutex);
    factory = g_providerFactory;
  }
  return factory ? factory() : nullptr;
}

}  // namespace

qmxNSLocation::~qmxNSLocation() {
  if (clManager_) clManager_->stopUpdatingLocation();
}

void qmxNSLocation::initShareClass() {
  std::lock_guard lock(g_shareMutex);
  // Plain new is needed because the constructor is private and std::make_shared could not reach
  // it.
  if (!pqmxNSLocation) pqmxNSLocation = std::shared_ptr<qmxNSLocation>(new qmxNSLocation);
}

std::shared_ptr<qmxNSLocation> qmxNSLocation::getShareClass() {
  // Called before the lock is taken here: initShareClass locks the same mutex, which is not
  // recursive.
  initShareClass();
  std::lock_guard lock(g_shareMutex);
  return pqmxNSLocation;
}

void qmxNSLocation::freeShareClass() {
  std::shared_ptr<qmxNSLocation> released;
  {
    std::lock_guard lock(g_shareMutex);
    released.swap(pqmxNSLocation);
  }
  // `released` goes away here, outside the lock: its destructor stops the source.
}

// A new factory does not affect an instance that already has its source, because clManager_ is
// kept once made.
void qmxNSLocation::setLocationProviderFactory(ProviderFactory factory) {
  std::lock_guard lock(g_shareMutex);
  g_providerFactory = std::move(factory);
}

std::string qmxNSLocation::strGpsX() const {
  std::lock_guard lock(textMutex_);
  return strGpsX_;
}

void qmxNSLocation::setStrGpsX(std::string text) {
  std::lock_guard lock(textMutex_);
  strGpsX_ = std::move(text);
}

std::string qmxNSLocation::strGpsY() const {
  std::lock_guard lock(textMutex_);
  return strGpsY_;
}

void qmxNSLocation::setStrGpsY(std::string text) {
  std::lock_guard lock(textMutex_);
  strGpsY_ = std::move(text);
}

void qmxNSLocation::setTexts(std::string gpsX, std::string gpsY) {
  std::lock_guard lock(textMutex_);
  strGpsX_ = std::move(gpsX);
  strGpsY_ = std::move(gpsY);
}

void qmxNSLocation::getLocation() {
  // Only a call without a source resets the texts and the flag. Later calls leave both alone, so a
  // completion request after an answer finds the flag already up and can deliver the previous
  // position.
  if (!clManager_) {
    setTexts("", "");
    bGetOk_ = false;
    clManager_ = makeProvider();
    // clManager_ stays null here, so the next request asks the factory again.
    if (!clManager_) {
      // No position source on this device: the request ends as an unknown-location failure.
      bGetOk_ = true;
      return;
    }
    // The source gets a weak pointer because this object already owns the source; two owning
    // pointers would keep each other alive. It is empty unless a shared_ptr owns this object.
    clManager_->setDelegate(weak_from_this());
    if (clManager_->canRequestAlwaysAuthorization()) clManager_->requestAlwaysAuthorization();
  }
  clManager_->startUpdatingLocation();
}

void qmxNSLocation::startUpdatingLocation() { getShareClass()->getLocation(); }

void qmxNSLocation::stopUpdatingLocation() {
  if (clManager_) clManager_->stopUpdatingLocation();
}

void qmxNSLocation::getLocation(Completion completion) {
  std::shared_ptr<qmxNSLocation> self = shared_from_this();  // alive through the wait, even if freed
  platform::RunLoop& loop = platform::RunLoop::main();
  // A caller on another thread returns at once, before the completion has run.
  if (!loop.isCurrentThread()) {
    // The wait runs the main run loop, which only the main thread may do.
    loop.async([self, completion = std::move(completion)]() mutable { self->getLocation(std::move(completion)); });
    return;
  }
  getLocation();
  // Without a bound a device that never answers (no permission dialog answered, no fix
  // indoors) would hold the main thread for ever.
  const platform::Clock::TimePoint deadline = platform::Clock::shared().after(waitTimeout());
  // Running out of time does not stop the source: a later report still fills the texts and raises
  // the flag.
  const bool answered = loop.runUntil(deadline, [self] { return self->bGetOk(); });
  // Tested only after the wait, so a request without a completion still blocks until it is
  // answered or times out.
  if (!completion) return;
  // A failure also counts as answered but leaves empty texts, so the completion cannot tell it
  // from a timeout.
  if (answered)
    completion(strGpsX(), strGpsY());
  else
    completion("", "");
}

void qmxNSLocation::didChangeAuthorizationStatus(qmxLocationProvider& provider, int status) {
  // Any status other than permanent authorization, including a narrower grant, leads to another
  // request where the source supports it.
  if (status == qmxLocationProvider::kAuthorizationAlways) return;
  if (provider.canRequestAlwaysAuthorization()) provider.requestAlwaysAuthorization();
}

void qmxNSLocation::didUpdateToLocation(qmxLocationProvider& provider, const qmxLocationCoordinate& newLocation) {
  (void)provider;
  // X is the longitude and Y the latitude: 121.5 and 31.25 become "121.5000000000" and
  // "31.2500000000". The texts go in before the flag, so whoever sees the flag up finds them
  // written.
  setTexts(platform::format("%0.10f", newLocation.longitude), platform::format("%0.10f", newLocation.latitude));
  bGetOk_ = true;
}

void qmxNSLocation::didFailWithError(qmxLocationProvider& provider, int errorCode) {
  (void)provider;
  // A failure also wipes a position received earlier.
  setTexts("", "");
  bGetOk_ = true;
  if (errorCode == qmxLocationProvider::kErrorDenied && !bHiddenTips()) showServiceOffAlert();
}

void qmxNSLocation::showServiceOffAlert() const {
  auto alert = platform::AlertView::withTitle(
      "系统提示", "\"定位\"服务未开启,请到系统设置->隐私->定位中开启后再使用该功能!", {}, "确定");
  alert->show();
}
