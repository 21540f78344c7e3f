// The demo host application as a user runs it: the built qmxdemo program, started as a
// child process. The program is named by the environment variable QMX_DEMO_BINARY, else by
// the compile definition of the same name; without either the tests are skipped.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/HttpClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Every run ends by itself well inside this; a run that does not is a fault (a wait that is
// not bounded), and the child is killed.
constexpr std::chrono::seconds kRunLimit{90};

// Pictures of the session a default run writes.
constexpr size_t qmxDemoSessionStepCount = 13;

std::string demoBinary() {
  if (const char* path = std::getenv("QMX_DEMO_BINARY"); path && *path) return path;
#ifdef QMX_DEMO_BINARY
  return QMX_DEMO_BINARY;
#else
  return {};
#endif
}

using Child = testsupport::RunningChild;

// Loopback ports nobody listens on, held for as long as this lives: each is bound and never
// listens, so a connection to it is refused at once. Closed again at once, a port could be
// handed to another test's listener (or to the run's own local server) meanwhile, and the
// run would wait on a stranger instead of failing over.
class ClosedPorts {
 public:
  explicit ClosedPorts(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      fds_.push_back(fd);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
      ports_.push_back(ntohs(address.sin_port));
    }
  }
  ~ClosedPorts() {
    for (const int fd : fds_) ::close(fd);
  }
  ClosedPorts(const ClosedPorts&) = delete;
  ClosedPorts& operator=(const ClosedPorts&) = delete;

  const std::vector<int>& ports() const { return ports_; }

 private:
  std::vector<int> fds_;
  std::vector<int> ports_;
};

class qmxDemoRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = demoBinary();
    if (binary_.empty()) GTEST_SKIP() << "set QMX_DEMO_BINARY to the built qmxdemo program";
    ASSERT_TRUE(platform::FileUtil::isRegularFile(binary_)) << binary_;
  }

  struct Run {
    std::optional<int> exitCode;
    std::string out;
    std::string err;
    double seconds = 0;
  };

  // The run's environment: this process's, with `assignments` ("NAME=value") in place of
  // those variables; none given: this process's as it is.
  Run run(const std::vector<std::string>& arguments, const std::vector<std::string>& assignments = {}) const {
    const auto start = Clock::now();
    std::vector<std::string> env;
    if (!assignments.empty()) {
      for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const bool replaced = std::any_of(assignments.begin(), assignments.end(), [&](const std::string& a) {
          return entry.starts_with(a.substr(0, a.find('=') + 1));
        });
        if (!replaced) env.emplace_back(entry);
      }
      env.insert(env.end(), assignments.begin(), assignments.end());
    }
    Child child(
        [&] {
          std::vector<std::string> argv{binary_};
          argv.insert(argv.end(), arguments.begin(), arguments.end());
          return argv;
        }(),
        env);
    EXPECT_TRUE(child.started());
    Run result;
    result.exitCode = child.finish(start + kRunLimit);
    result.out = child.out();
    result.err = child.err();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
  }

  std::string binary_;
  testsupport::TempFolder home_;
};

TEST_F(qmxDemoRunTest, DefaultRunShowsTheQuoteAndThePageAnswer) {
  const Run result = run({"--home", home_.path()});
  SCOPED_TRACE(result.out + result.err);
  ASSERT_EQ(result.exitCode, 0);
  // The quote answer, parsed from the quotes channel.
  EXPECT_TRUE(platform::contains(result.out, "quote answer"));
  EXPECT_TRUE(platform::contains(result.out, "800001 演示科技"));
  // The page's "/reqxml" request, answered with the same quote as JSON.
  EXPECT_TRUE(platform::contains(result.out, "/reqxml answer"));
  EXPECT_TRUE(platform::contains(result.out, "\"STOCKNAME\":\"演示科技\""));
  // The same page in the web view container, its own script answered.
  EXPECT_TRUE(platform::contains(result.out, "web view         qmxHTTPWebView loaded"));
  EXPECT_TRUE(platform::contains(result.out, "status  answered"));
  EXPECT_TRUE(platform::contains(result.out, "every step worked"));
  // The system configuration came from the bundle's list and set the version that the
  // load-balancing request carried.
  EXPECT_TRUE(platform::contains(result.out, "QMXCSystermConfig read"));
  EXPECT_TRUE(platform::contains(result.out, "演示证券"));
  EXPECT_TRUE(platform::contains(result.out, "the balancing request carried Version 3.2.0"));
  // The run stayed inside its home folder.
  EXPECT_TRUE(platform::FileUtil::isRegularFile(home_.file("qmxdemo.app/qmx_iphone.bundle/qmxappserver.strings")));
  EXPECT_TRUE(platform::FileUtil::isRegularFile(home_.file("Documents/ipDkDataEx.plist")));
}

TEST_F(qmxDemoRunTest, UnreachableServersGiveAClearFailureInBoundedTime) {
  // The user's own bundle: the demo's tables as shipped, with every server on a closed port
  // of its own, so the quotes channel goes through the three addresses of the shared list.
  testsupport::TempFolder bundle;
  const std::string resources = bundle.file("qmx_iphone.bundle");
  std::filesystem::copy(std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmx_iphone.bundle", resources,
                        std::filesystem::copy_options::recursive);
  const std::string table = resources + "/qmxappserver.strings";
  const int kindPorts[] = {17001, 17002, 17004, 17008, 17016, 17032};
  const ClosedPorts closed(std::size(kindPorts));
  const std::vector<int>& ports = closed.ports();
  ASSERT_EQ(ports.size(), std::size(kindPorts));
  std::string text = platform::FileUtil::readTextFile(table, 1 << 20).value_or("");
  ASSERT_TRUE(platform::contains(text, "\"qmxserver_list\" = \"127.0.0.1:17001|127.0.0.1:17002|127.0.0.1:17004\""));
  for (size_t i = 0; i < std::size(kindPorts); ++i)
    text = platform::replaceAll(text, std::to_string(kindPorts[i]), std::to_string(ports[i]));
  // The bundle's local servers take free ports, not 8080 + kind, which another program
  // may hold.
  text += "\n\"qmxserver_httpPortBase\" = \"0\";\n";
  ASSERT_TRUE(platform::FileUtil::writeAtomically(table, text));

  const Run result = run({"--bundle", bundle.path(), "--home", home_.path()});
  SCOPED_TRACE(result.out + result.err);
  ASSERT_TRUE(result.exitCode.has_value()) << "did not end by itself within " << kRunLimit.count() << " s";
  EXPECT_EQ(*result.exitCode, 1);
  // The message names every address of the list, in the order they were tried.
  const std::string tried = platform::format("tried 127.0.0.1:%d, 127.0.0.1:%d and 127.0.0.1:%d)", ports[0],
                                             ports[1], ports[2]);
  EXPECT_TRUE(platform::contains(result.err, "quotes server cannot be reached (" + tried)) << tried;
  // Failover is reported as it happens.
  EXPECT_TRUE(platform::contains(result.out, "failover"));
  EXPECT_LT(result.seconds, 30);
}

TEST_F(qmxDemoRunTest, AHomeMadeForTheRunIsRemovedAndANamedOneIsKept) {
  // Without --home the run makes its folder under $TMPDIR and removes it at exit; the
  // session's pictures go to one folder beside it, which each such run replaces.
  testsupport::TempFolder tmp;
  const std::string pictures = tmp.file("qmxdemo-session");
  const auto leftInTmp = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
      names.push_back(entry.path().filename().string());
    return names;
  };
  const auto picturesLeft = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path()))
      if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(pictures).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const Run own = run({}, {"TMPDIR=" + tmp.path()});
  {
    SCOPED_TRACE(own.out + own.err);
    ASSERT_EQ(own.exitCode, 0);
    // The first line says where the pictures stay.
    const std::string firstLine = own.out.substr(0, own.out.find('\n', own.out.find("home folder")));
    EXPECT_TRUE(platform::contains(firstLine, tmp.path() + "/qmxdemo-")) << firstLine;
    EXPECT_TRUE(platform::contains(firstLine, "removed at exit; the session's pictures stay in " + pictures))
        << firstLine;
    EXPECT_TRUE(platform::contains(own.out, "pictures; open " + pictures + "/index.html"));
    // Nothing left behind, generated keys included, but the session's pictures and index.
    EXPECT_EQ(leftInTmp(), std::vector<std::string>{"qmxdemo-session"});
  }
  const std::vector<std::string> firstPictures = picturesLeft();
  EXPECT_EQ(firstPictures.size(), qmxDemoSessionStepCount + 1);
  for (const auto& name : firstPictures)
    EXPECT_TRUE(name == "index.html" || (name.ends_with(".png") && name.find('/') == std::string::npos)) << name;

  // The next run puts its own folder in that place: nothing of the last one stays.
  ASSERT_TRUE(platform::FileUtil::writeAtomically(pictures + "/from-the-last-run.txt", std::string_view("x")));
  const Run again = run({}, {"TMPDIR=" + tmp.path()});
  {
    SCOPED_TRACE(again.out + again.err);
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_EQ(leftInTmp(), std::vector<std::string>{"qmxdemo-session"});
    EXPECT_EQ(picturesLeft(), firstPictures);
  }

  // A named home stays, and a second run in it says what it kept.
  const Run first = run({"--home", home_.path()});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  const Run second = run({"--home", home_.path()});
  SCOPED_TRACE(second.out + second.err);
  ASSERT_EQ(second.exitCode, 0);
  EXPECT_TRUE(platform::contains(first.out, "bytes, stored as"));
  EXPECT_TRUE(platform::contains(second.out, "kept from an earlier run in this home"));
  EXPECT_TRUE(platform::contains(second.out, "the file service was not asked"));
  EXPECT_FALSE(platform::contains(second.out, "removed at exit"));
  EXPECT_TRUE(platform::contains(second.out, "pictures; open " + home_.file("session/index.html")));
  EXPECT_TRUE(platform::FileUtil::isRegularFile(home_.file("Documents/ipDkDataEx.plist")));
}

TEST_F(qmxDemoRunTest, APicturesPlaceThatIsNotTheUsersOwnFolderIsLeftAlone) {
  // A link planted where the pictures go: the run neither follows nor removes it, and keeps
  // the pictures in its own home instead, saying so.
  testsupport::TempFolder tmp;
  testsupport::TempFolder elsewhere;
  elsewhere.write("keep.txt", "mine");
  const std::string pictures = tmp.file("qmxdemo-session");
  std::filesystem::create_directory_symlink(elsewhere.path(), pictures);
  const Run result = run({}, {"TMPDIR=" + tmp.path()});
  SCOPED_TRACE(result.out + result.err);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_TRUE(platform::contains(result.out, pictures + " is not a folder of this user's; the pictures stay in " +
                                                 tmp.path() + "/qmxdemo-"));
  EXPECT_TRUE(std::filesystem::is_symlink(pictures));
  std::vector<std::string> inElsewhere;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere.path()))
    inElsewhere.push_back(entry.path().filename().string());
  EXPECT_EQ(inElsewhere, std::vector<std::string>{"keep.txt"});
  // The home is gone but for its pictures.
  size_t indexes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
    if (entry.path() == pictures) continue;
    EXPECT_TRUE(platform::contains(entry.path().filename().string(), "qmxdemo-")) << entry.path();
    for (const auto& inside : std::filesystem::directory_iterator(entry.path()))
      EXPECT_EQ(inside.path().filename(), "session") << inside.path();
    indexes += platform::FileUtil::isRegularFile(entry.path() / "session/index.html") ? 1 : 0;
  }
  EXPECT_EQ(indexes, 1u);
}

TEST_F(qmxDemoRunTest, TheTranscriptTellsOnlyWhatHappened) {
  const Run result = run({"--home", home_.path()});
  SCOPED_TRACE(result.out + result.err);
  ASSERT_EQ(result.exitCode, 0);
  // No log file is named unless one was written.
  const std::string logFile = home_.file("qmxLog/qmxLog.file");
  EXPECT_EQ(platform::contains(result.out, "log file      " + logFile), platform::FileUtil::isRegularFile(logFile));
  EXPECT_FALSE(platform::contains(result.out, "(was )"));
  EXPECT_TRUE(platform::contains(result.out, "(was unset)"));
  // The demo's own POST and the page's request in the web view are told apart.
  EXPECT_TRUE(platform::contains(result.out, "sent by the demo's POST"));
  EXPECT_TRUE(platform::contains(result.out, "sent by the page's own script in the web view"));
}

TEST_F(qmxDemoRunTest, BadCommandLinesExitWithUsage) {
  struct Case {
    const char* why;
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;  // on standard error
  };
  const Case cases[] = {
      {"unknown option", {"--frobnicate"}, 2, "unknown option: --frobnicate"},
      {"folder missing", {"--home"}, 2, "--home needs a folder"},
      {"empty folder", {"--bundle="}, 2, "--bundle needs a folder"},
      {"given twice", {"--home", "/tmp/a", "--home", "/tmp/b"}, 2, "--home given twice"},
      {"stray argument", {"serve"}, 2, "unknown option: serve"},
      {"skin out of range", {"--skin", "2"}, 2, "--skin needs 0 (black) or 1 (white)"},
      {"play without a window", {"--play"}, 2, "--play needs --window"},
      {"flag given twice", {"--tablet", "--tablet"}, 2, "--tablet given twice"},
      {"no display for the window", {"--window", "--play"}, 2, "--window needs a desktop display, and none is available"},
      {"bundle without resources", {"--bundle", "/nonexistent-qmxdemo-bundle"}, 1, "no qmx_iphone.bundle in"},
  };
  // The window case must find no display, whatever desktop the tests run on.
  const testsupport::ScopedEnvironment noDisplay({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> arguments = c.arguments;
    if (c.exitCode == 1) arguments.insert(arguments.end(), {"--home", home_.path()});
    const Run result = run(arguments, {"QMX_DEMO_COMMAND="});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(platform::contains(result.err, c.message)) << result.err;
    if (c.exitCode == 2 && !platform::contains(c.message, "desktop display")) {
      // The error, then a one-line hint: nothing pushes the error out of sight.
      EXPECT_TRUE(platform::contains(result.err, "usage: qmxdemo")) << result.err;
      EXPECT_TRUE(platform::contains(result.err, "qmxdemo --help")) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    }
  }
  const Run help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(platform::contains(help.out, "--serve"));

  // Run through a launcher that names itself, the usage names the command the user typed.
  const Run bad = run({"--frobnicate"}, {"QMX_DEMO_COMMAND=./run.sh"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(platform::contains(bad.err, "usage: ./run.sh [OPTION]...; ./run.sh --help lists the options")) << bad.err;
  const Run scriptHelp = run({"--help"}, {"QMX_DEMO_COMMAND=./run.sh"});
  EXPECT_EQ(scriptHelp.exitCode, 0);
  EXPECT_TRUE(platform::contains(scriptHelp.out, "usage: ./run.sh [--home DIR]")) << scriptHelp.out;
  EXPECT_TRUE(platform::contains(scriptHelp.out, "       ./run.sh --gallery DIR")) << scriptHelp.out;
  EXPECT_FALSE(platform::contains(scriptHelp.out, "qmxdemo --")) << scriptHelp.out;
}

TEST_F(qmxDemoRunTest, AGalleryThatCannotBeWrittenSaysSoAndLeavesNoHomeBehind) {
  testsupport::TempFolder tmp;
  const std::string notAFolder = tmp.file("a-file");
  ASSERT_TRUE(platform::FileUtil::writeAtomically(notAFolder, std::string_view("x")));
  testsupport::TempFolder scratch;  // the temporary folder the run is given
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("TMPDIR=")) env.emplace_back(*e);
  env.push_back("TMPDIR=" + scratch.path());
  Child child({binary_, "--gallery", notAFolder + "/gallery"}, env);
  EXPECT_EQ(child.finish(Clock::now() + kRunLimit), 1) << child.out() << child.err();
  EXPECT_TRUE(platform::contains(child.err(), "cannot create the folder")) << child.err();
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "left behind in the temporary folder";
}

TEST_F(qmxDemoRunTest, ServeKeepsThePageOpenUntilSigterm) {
  Child child({binary_, "--serve", "--home", home_.path()});
  ASSERT_TRUE(child.started());
  const auto deadline = Clock::now() + kRunLimit;
  const bool serving =
      child.readUntil([](const std::string& out) { return platform::contains(out, "in a browser\n"); }, deadline);
  ASSERT_TRUE(serving) << child.out() << child.err();

  // The printed address works from another program on this machine.
  const std::string& out = child.out();
  const size_t from = out.find("open http://") + 5;
  const std::string url = out.substr(from, out.find(' ', from) - from);
  platform::HttpClient::Request request;
  request.url = url;
  const auto page = platform::HttpClient::perform(request);
  EXPECT_EQ(page.error, platform::HttpClient::Error::None) << page.message;
  EXPECT_EQ(page.status, 200) << url;

  child.signal(SIGTERM);
  EXPECT_EQ(child.finish(Clock::now() + std::chrono::seconds(20)), 0) << child.out() << child.err();
}

}  // namespace
