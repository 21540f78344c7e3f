#pragma once
// A string global that any thread may read while another assigns it.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class qmxGlobalString {
 public:
  explicit qmxGlobalString(std::string_view initial) : value_(std::make_shared<const std::string>(initial)) {}
  qmxGlobalString(const qmxGlobalString&) = delete;
  qmxGlobalString& operator=(const qmxGlobalString&) = delete;

  // A snapshot: later assignments do not change the returned text.
  std::string get() const {
    std::lock_guard lock(mutex_);
    return *value_;
  }
  void set(std::string_view text) {
    auto next = std::make_shared<const std::string>(text);
    std::lock_guard lock(mutex_);
    value_ = std::move(next);
  }
  qmxGlobalString& operator=(std::string_view text) {
    set(text);
    return *this;
  }
  operator std::string() const { return get(); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> value_;
};
