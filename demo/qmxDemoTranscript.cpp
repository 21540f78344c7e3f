#include "demo/qmxDemoTranscript.h"

#include <cstdio>

namespace {

constexpr int kLabelWidth = 16;

}  // namespace

qmxDemoTranscript& qmxDemoTranscript::shared() {
  static qmxDemoTranscript transcript;
  return transcript;
}

double qmxDemoTranscript::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void qmxDemoTranscript::line(std::string_view label, std::string_view text) {
  std::lock_guard lock(mutex_);
  std::printf("[%7.3f] %-*.*s %.*s\n", elapsedSeconds(), kLabelWidth, static_cast<int>(label.size()), label.data(),
              static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

void qmxDemoTranscript::detail(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::printf("%*s%.*s\n", 10 + kLabelWidth, "", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

void qmxDemoTranscript::failure(std::string_view label, std::string_view text) {
  std::lock_guard lock(mutex_);
  std::printf("[%7.3f] %-*.*s FAILED: %.*s\n", elapsedSeconds(), kLabelWidth, static_cast<int>(label.size()),
              label.data(), static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
  std::fprintf(stderr, "qmxdemo: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void qmxDemoTranscript::raw(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
