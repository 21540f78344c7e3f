/*
 * Starts programs with posix_spawnp and collects their standard output and error through two
 * pipes, in two styles. runProcess does the whole job in one call: spawn, poll both pipes until
 * they close or time runs out, reap. RunningChild keeps the child between calls: readUntil, line
 * and finish pull bytes through readSome into out_ and err_, and status_ records that the child
 * was reaped. Each child leads its own process group, so a kill on the negative pid reaches its
 * helpers too.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace testsupport {

namespace {

// Accepts half-made pairs: entries still at -1 are skipped, so callers can use it after either
// pipe2 call fails.
void closeBoth(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& args, double timeoutSeconds) {
  ProcessResult result;
  if (args.empty()) return result;
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  // Close-on-exec keeps the original pipe ends out of the child. A stray copy of a write end there
  // would hold back end of file.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    closeBoth(outPipe);
    closeBoth(errPipe);
    return result;
  }
  std::vector<char*> argv;
  // The pointers refer into args, which outlives the spawn; posix_spawnp takes char* but does not
  // change the text.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicates on 1 and 2 do not inherit close-on-exec, so they are what the child keeps.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's pid, which is what kill(-pid) relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent's write ends are closed by now; with one still open, the reads below would not see
  // end of file.
  if (spawned != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
  // Both pipes are polled together, so a child that fills one while the other is quiet does not
  // block. sinks has the same index order as fds.
  std::array<pollfd, 2> fds{pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[8192];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores entries with a negative descriptor, so the finished pipe drops out while
        // the other is still read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // The kill comes before waitpid, which would otherwise wait for a program that is still running.
  if (result.timedOut) ::kill(-pid, SIGKILL);
  for (pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Children the program left behind (chromium's helpers) must not outlive the test.
  ::kill(-pid, SIGKILL);
  // WEXITSTATUS has meaning only after a normal exit. A timed-out or signalled child keeps
  // exitCode at -1.
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

bool programExists(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // Empty PATH entries are skipped, not taken as the current directory.
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

RunningChild::RunningChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd) {
  if (argv.empty()) return;
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    closeBoth(out);
    closeBoth(err);
    return;
  }
  std::vector<char*> rawArgs;
  for (const auto& a : argv) rawArgs.push_back(const_cast<char*>(a.c_str()));
  rawArgs.push_back(nullptr);
  std::vector<char*> rawEnv;
  for (const auto& e : env) rawEnv.push_back(const_cast<char*>(e.c_str()));
  rawEnv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // dup2 onto itself clears close-on-exec: the descriptor survives into the child.
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  // An empty env passes this process's environ, not an empty environment. After a failed spawn
  // pid_ is -1, which started() reports and which keeps signal, finish and the destructor from
  // touching a process.
  if (::posix_spawnp(&pid_, rawArgs[0], &actions, &attr, rawArgs.data(), env.empty() ? environ : rawEnv.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  fds_[0] = out[0];
  fds_[1] = err[0];
}

RunningChild::~RunningChild() {
  // status_ is set once the child has been reaped. From then on its pid may belong to another
  // process, so no signal is sent.
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGTERM);
    if (!finish(Clock::now() + std::chrono::seconds(10)) && !status_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

// Reaches the child alone, not its group, unlike the SIGTERM in the destructor.
void RunningChild::signal(int number) {
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

bool RunningChild::readUntil(const std::function<bool(const std::string&)>& done, Clock::time_point deadline) {
  while (!done(out_)) {
    if (!readSome(deadline)) return done(out_);
  }
  return true;
}

// Scans out_ for lines ended by a newline and reads more when none matches; a last line without a
// newline is not returned. With after set and out_ holding "a1\na2\n", asking for "a" gives "a1"
// and moves seen_ to 3, and the next such call gives "a2".
std::optional<std::string> RunningChild::line(const std::string& prefix, Clock::time_point deadline, bool after) {
  for (;;) {
    size_t start = after ? seen_ : 0;
    for (size_t end; (end = out_.find('\n', start)) != std::string::npos; start = end + 1) {
      if (out_.compare(start, prefix.size(), prefix) != 0) continue;
      if (after) seen_ = end + 1;
      return out_.substr(start, end - start);
    }
    if (!readSome(deadline)) return std::nullopt;
  }
}

std::optional<int> RunningChild::finish(Clock::time_point deadline) {
  // Draining the pipes first lets a child blocked on a full pipe go on to its exit.
  while (readSome(deadline)) {
  }
  while (pid_ > 0 && !status_ && Clock::now() < deadline) {
    int status = 0;
    // WNOHANG returns at once while the child runs, so the loop can keep to the deadline.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    ::poll(nullptr, 0, 10);  // the pipes are closed: only the exit is left to see
  }
  if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

// True means that calling again makes sense, not that bytes arrived: an interrupted poll also
// gives true. Less than a whole millisecond left counts as the deadline reached.
bool RunningChild::readSome(Clock::time_point deadline) {
  if (fds_[0] < 0 && fds_[1] < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd polls[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
  if (::poll(polls, 2, static_cast<int>(left)) < 0) return errno == EINTR;
  for (int i = 0; i < 2; ++i) {
    if (fds_[i] < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds_[i], buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(fds_[i]);
      fds_[i] = -1;
    }
  }
  return true;
}

}  // namespace testsupport
