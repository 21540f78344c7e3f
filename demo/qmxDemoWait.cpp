/*
 * Serves the main run loop in short slices, checking between them for the awaited condition, a
 * signal and the time limit. The signal handler only sets a flag; the waits notice it and return
 * normally.
 */
#include "demo/qmxDemoWait.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace {

volatile sig_atomic_t g_signalled = 0;
std::atomic<bool> g_abandoned{false};

void onSignal(int) { g_signalled = 1; }

// Short slices keep a signal from waiting for a long run-loop deadline.
constexpr double kSliceSeconds = 0.05;

}  // namespace

void qmxDemoWait::installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Restores the default action once a signal is delivered, for that signal alone: a second SIGINT
  // then ends the process.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool qmxDemoWait::interrupted() { return g_signalled != 0; }

qmxDemoWait::Result qmxDemoWait::until(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // Checked first, so a condition that already holds gives Done even with zero seconds or a
    // pending signal.
    if (done()) return Result::Done;
    if (interrupted()) {
      g_abandoned = true;
      return Result::Interrupted;
    }
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      g_abandoned = true;
      return Result::TimedOut;
    }
    // With 0.12 seconds left the slices are at most 0.05, 0.05 and 0.02.
    platform::RunLoop::main().runUntil(platform::Clock::shared().after(std::min(left, kSliceSeconds)), done);
  }
}

void qmxDemoWait::untilInterrupted() {
  while (!interrupted()) platform::RunLoop::main().runUntil(platform::Clock::shared().after(kSliceSeconds));
}

// Stays true once set, even if later waits succeed.
bool qmxDemoWait::abandonedWork() { return g_abandoned; }
