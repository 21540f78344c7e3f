#pragma once
// Runs another program (curl, chromium, the demo) to its end and gathers what it printed.
// The child gets its own process group, so a time-out also ends the processes it started.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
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

// A program left running while the test talks to it: its output is read through pipes as
// the test waits for it, every wait bounded by a deadline. The child has a process group
// of its own and no input; when the object goes away a child still running gets SIGTERM
// (the whole group), then SIGKILL after 10 s.
class RunningChild {
 public:
  using Clock = std::chrono::steady_clock;

  // `argv[0]` is looked up on PATH. `env`: "NAME=value" entries, or this process's
  // environment when empty. `keepFd`: a descriptor of ours the child gets as the same number.
  explicit RunningChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                        int keepFd = -1);
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  void signal(int number);

  // Reads until `done` holds for the standard output so far; false when the output ended
  // without it or the deadline came first.
  bool readUntil(const std::function<bool(const std::string&)>& done, Clock::time_point deadline);
  // The first whole line of standard output that starts with `prefix`, waiting for it until
  // the deadline; nothing when the output ended or the time ran out first. With `after`,
  // only lines after the one last found this way count, and the found line becomes that one.
  std::optional<std::string> line(const std::string& prefix, Clock::time_point deadline, bool after = false);
  // Reads to the end and reaps the child: its exit status, or nothing when it ended by a
  // signal or not before the deadline.
  std::optional<int> finish(Clock::time_point deadline);

 private:
  // Waits for output; false once both pipes are closed or at the deadline.
  bool readSome(Clock::time_point deadline);

  pid_t pid_ = -1;
  int fds_[2] = {-1, -1};
  std::string out_;
  std::string err_;
  size_t seen_ = 0;  // output before this offset was looked through by line(..., after)
  std::optional<int> status_;
};

}  // namespace testsupport
