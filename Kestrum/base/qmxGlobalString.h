#pragma once
// A string global that any thread may read while another assigns it. Its storage is never
// freed: channel and socket queues may still read it while the process exits.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class qmxGlobalString {
 public:
  explicit qmxGlobalString(std::string_view initial) : s_(new State{{}, std::make_shared<const std::string>(initial)}) {}
  qmxGlobalString(const qmxGlobalString&) = delete;
  qmxGlobalString& operator=(const qmxGlobalString&) = delete;

  // A snapshot: later assignments do not change the returned text.
  std::string get() const {
    std::lock_guard lock(s_->mutex);
    return *s_->value;
  }
  void set(std::string_view text) {
    auto next = std::make_shared<const std::string>(text);
    std::lock_guard lock(s_->mutex);
    s_->value = std::move(next);
  }
  qmxGlobalString& operator=(std::string_view text) {
    set(text);
    return *this;
  }
  operator std::string() const { return get(); }

 private:
  struct State {
    std::mutex mutex;
    std::shared_ptr<const std::string> value;
  };
  State* const s_;
};
