#pragma once
// The demo's transcript: one line per step or event, on standard output, each with the
// seconds since the run began and a short label, so a reader sees what happened, in which
// order and where. Failures also go to standard error as "qmxdemo: <text>". Lines come from
// the main thread and from the threads that post notifications; they never mix.

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

class qmxDemoTranscript {
 public:
  static qmxDemoTranscript& shared();

  qmxDemoTranscript(const qmxDemoTranscript&) = delete;
  qmxDemoTranscript& operator=(const qmxDemoTranscript&) = delete;

  // "[  1.234] label         text"
  void line(std::string_view label, std::string_view text);
  // A continuation line under the last one, indented past the label.
  void detail(std::string_view text);
  // A transcript line marked "FAILED", and the text on standard error.
  void failure(std::string_view label, std::string_view text);
  // Plain text, as it is.
  void raw(std::string_view text);

  double elapsedSeconds() const;

 private:
  qmxDemoTranscript() = default;

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
};
