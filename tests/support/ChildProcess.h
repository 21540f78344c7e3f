#pragma once
// Runs another program (curl, chromium, the demo) to its end and gathers what it printed.
// The child gets its own process group, so a time-out also ends the processes it started.

#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  int exitCode = -1;  // -1: could not start, killed, or timed out
  bool timedOut = false;
  std::string out;
  std::string err;
};

// `args[0]` is looked up on PATH. The wait is bounded by `timeoutSeconds` of real time
// (this guards the test run; it is not a timer under test).
ProcessResult runProcess(const std::vector<std::string>& args, double timeoutSeconds = 60);

// True when `program` is found on PATH.
bool programExists(const std::string& program);

}  // namespace testsupport
