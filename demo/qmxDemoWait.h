#pragma once
// Bounded waits of the demo: the main run loop is served (channel answers and socket events
// reach the main thread through it) until a condition holds, a time limit on the real clock
// passes, or SIGINT/SIGTERM arrives.

#include <functional>

class qmxDemoWait {
 public:
  enum class Result { Done, TimedOut, Interrupted };

  qmxDemoWait() = delete;

  // SIGINT and SIGTERM set a flag that every wait checks; a second one ends the process the
  // usual way, so a stuck run can still be stopped.
  static void installSignalHandlers();
  static bool interrupted();

  // Serves the main run loop (main thread only) until `done()` holds, `seconds` have passed
  // or a signal came.
  static Result until(double seconds, const std::function<bool()>& done);
  // Serves the main run loop until a signal comes.
  static void untilInterrupted();
  // True once a wait ended without its outcome (time limit or signal): work it waited for
  // may still be running on the libraries' threads.
  static bool abandonedWork();
};
