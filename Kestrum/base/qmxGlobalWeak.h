#pragma once
// A global reference to an object the libraries do not keep alive: the owner (the host)
// holds the object, the global only points to it and reads nothing once it is gone.
// Any thread may read it while another assigns it.

#include <memory>
#include <mutex>

template <class T>
class qmxGlobalWeak {
 public:
  qmxGlobalWeak() = default;
  qmxGlobalWeak(const qmxGlobalWeak&) = delete;
  qmxGlobalWeak& operator=(const qmxGlobalWeak&) = delete;

  // The object, or nothing when none was set or it is gone.
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    return object_.lock();
  }
  void set(std::weak_ptr<T> object) {
    std::lock_guard lock(mutex_);
    object_ = std::move(object);
  }
  qmxGlobalWeak& operator=(std::weak_ptr<T> object) {
    set(std::move(object));
    return *this;
  }
  void reset() { set({}); }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<T> object_;
};
