#pragma once
// One process-wide provider of a shared service that an earlier layer asks for and a later
// layer registers (the token store, the channels). Any thread may register or ask.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

template <class Service, class... Args>
class qmxShareProvider {
 public:
  using Provider = std::function<std::shared_ptr<Service>(Args...)>;

  qmxShareProvider() = default;
  qmxShareProvider(const qmxShareProvider&) = delete;
  qmxShareProvider& operator=(const qmxShareProvider&) = delete;

  // An empty provider unregisters.
  void set(Provider next) {
    std::lock_guard lock(mutex_);
    provider_ = std::move(next);
  }

  // Null when none is registered.
  std::shared_ptr<Service> get(Args... args) const {
    Provider current;
    {
      std::lock_guard lock(mutex_);
      current = provider_;
    }
    // Called outside the lock: the provider may create its service, which may register again.
    return current ? current(args...) : nullptr;
  }

 private:
  mutable std::mutex mutex_;
  Provider provider_;
};
