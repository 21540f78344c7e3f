// The demo's desktop window as a user drives it: its try program runs on a virtual X display
// of its own (Xvfb, which picks a free display number and tells it through a pipe), and real
// input events reach it through the X server (xdotool): clicks on the page bar, typing into
// the text field, the scroll wheel over the list, a click while a touch waits modally. The program reports each effect on a line
// of its own; every wait for a line is bounded. Without a display it must exit with 2 and say
// so plainly.
//
// The program is named by the environment variable QMX_DEMO_WINDOW_TRY_BINARY, else by the
// compile definition of the same name; without either the tests are skipped, as they are
// without Xvfb or xdotool.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Bounds every wait for the program (a start under the sanitizers on a loaded machine
// takes seconds); a wait that runs out is a failure, never a pause.
constexpr std::chrono::seconds kWait{45};

std::string tryBinary() {
  if (const char* path = std::getenv("QMX_DEMO_WINDOW_TRY_BINARY"); path && *path) return path;
#ifdef QMX_DEMO_WINDOW_TRY_BINARY
  return QMX_DEMO_WINDOW_TRY_BINARY;
#else
  return {};
#endif
}

// This process's environment less the display variables, plus `extra` ("NAME=value").
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
        entry.starts_with("SDL_VIDEODRIVER=")) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

using Child = testsupport::RunningChild;

// A virtual X display of its own: Xvfb chooses a free number and writes it to our pipe, so
// parallel tests never share one.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"},
        childEnvironment({}), pipeFds[1]);
    ::close(pipeFds[1]);
    std::string number;
    const auto deadline = Clock::now() + kWait;
    while (server_->started() && Clock::now() < deadline) {
      pollfd p{pipeFds[0], POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
      char c = 0;
      if (::read(pipeFds[0], &c, 1) != 1) break;
      if (c == '\n') {
        name_ = ":" + number;
        break;
      }
      number += c;
    }
    ::close(pipeFds[0]);
  }

  bool ready() const { return !name_.empty(); }
  // ":N"
  const std::string& name() const { return name_; }
  std::string serverOutput() const { return server_ ? server_->err() : std::string(); }

 private:
  std::unique_ptr<Child> server_;
  std::string name_;
};

// The numbers after a reported line's first word ("item 2 188 643" -> 2, 188, 643).
std::vector<long> numbersOf(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::vector<long> numbers;
  while (in >> word) numbers.push_back(std::strtol(word.c_str(), nullptr, 0));
  return numbers;
}

class qmxDemoDesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = tryBinary();
    if (binary_.empty()) GTEST_SKIP() << "set QMX_DEMO_WINDOW_TRY_BINARY to the built qmxdemo-window-try program";
    ASSERT_TRUE(platform::FileUtil::isRegularFile(binary_)) << binary_;
  }

  // Starts the display and the program on it, and reads where its parts lie.
  void start() {
    if (!testsupport::programExists("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (!testsupport::programExists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(display_->ready()) << display_->serverOutput();
    program_ = std::make_unique<Child>(std::vector<std::string>{binary_, "--home", home_.path(), "--scale", "1"},
                                       childEnvironment({"DISPLAY=" + display_->name()}));
    ASSERT_TRUE(program_->started());
    const auto deadline = Clock::now() + kWait;
    // What the program reports from now on comes after this line.
    ASSERT_TRUE(program_->line("ready", deadline, true)) << program_->out() << program_->err();
    const auto window = numbersOf(*program_->line("window ", deadline));
    ASSERT_EQ(window.size(), 2u);
    ASSERT_NE(window[0], 0) << "the window has no X11 id";
    windowId_ = std::to_string(window[0]);
    for (const std::string part : {"field", "list", "order", "confirm"}) {
      const auto where = numbersOf(*program_->line(part + " ", deadline));
      ASSERT_EQ(where.size(), 2u);
      places_[part] = {where[0], where[1]};
    }
    for (int k = 0;; ++k) {
      const std::string prefix = "item " + std::to_string(k) + " ";
      if (!platform::contains(program_->out(), prefix)) break;
      const auto where = numbersOf(*program_->line(prefix, deadline));
      ASSERT_EQ(where.size(), 3u);
      places_[prefix] = {where[1], where[2]};
    }
  }

  // xdotool on the program's display; false when it failed.
  bool xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"env", "DISPLAY=" + display_->name(), "xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = testsupport::runProcess(command, std::chrono::duration<double>(kWait).count());
    EXPECT_EQ(result.exitCode, 0) << platform::join(arguments, " ") << ": " << result.err;
    return result.exitCode == 0;
  }

  // A real click (press and release of button 1) at the middle of a part.
  bool click(const std::string& part, int button = 1) {
    const auto it = places_.find(part);
    EXPECT_NE(it, places_.end()) << part;
    if (it == places_.end()) return false;
    return xdotool({"mousemove", "--window", windowId_, "--sync", std::to_string(it->second.first),
                    std::to_string(it->second.second), "click", std::to_string(button)});
  }

  std::optional<std::string> expectLine(const std::string& prefix) {
    auto line = program_->line(prefix, Clock::now() + kWait, true);
    EXPECT_TRUE(line) << "no line \"" << prefix << "\" in:\n" << program_->out() << program_->err();
    return line;
  }

  // Escape, as the user ends the window: the program says so and exits cleanly.
  void quitWithEscape() {
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", windowId_}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(expectLine("closed"));
    EXPECT_EQ(program_->finish(Clock::now() + kWait), 0) << program_->err();
  }

  std::string binary_;
  testsupport::TempFolder home_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<Child> program_;  // ended before the display (declared after it)
  std::string windowId_;
  std::map<std::string, std::pair<long, long>> places_;
};

TEST_F(qmxDemoDesktopWindowTest, WithoutADisplayItSaysSoAndExitsWithTwo) {
  struct Case {
    const char* why;
    std::vector<std::string> env;
    const char* reason;
  };
  const Case cases[] = {
      {"no display named", {}, "DISPLAY is not set"},
      // A display number no server answers on (a unix socket that is not there).
      {"a display nobody serves", {"DISPLAY=:65531"}, "no display could be opened at :65531"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::TempFolder home;
    Child child({binary_, "--home", home.path()}, childEnvironment(c.env));
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.finish(Clock::now() + kWait), 2);
    EXPECT_TRUE(platform::contains(child.err(), "--window needs a desktop display, and none is available")) << child.err();
    EXPECT_TRUE(platform::contains(child.err(), c.reason)) << child.err();
    EXPECT_EQ(child.out(), "");
  }
}

TEST_F(qmxDemoDesktopWindowTest, AClickOnAPageOfTheBarSwitchesToIt) {
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_GE(places_.count("item 3 "), 1u) << program_->out();
  ASSERT_TRUE(click("item 2 "));
  ASSERT_TRUE(expectLine("page 2 "));
  // And back to another, so the first was no accident of where the pointer started.
  ASSERT_TRUE(click("item 3 "));
  ASSERT_TRUE(expectLine("page 3 "));
  EXPECT_FALSE(platform::contains(program_->out(), "page 0 ")) << program_->out();
  quitWithEscape();
}

TEST_F(qmxDemoDesktopWindowTest, TheKeyboardTypesIntoTheFocusedField) {
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  // The first page holds the field; a click gives it the focus.
  ASSERT_TRUE(click("field"));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", windowId_}));
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "800001"}));
  ASSERT_TRUE(expectLine("text 800001"));
  ASSERT_TRUE(xdotool({"key", "BackSpace"}));
  ASSERT_TRUE(xdotool({"type", "8"}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(expectLine("return 800008"));
  quitWithEscape();
}

TEST_F(qmxDemoDesktopWindowTest, TheWheelScrollsTheListUnderThePointer) {
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(click("item 1 "));
  ASSERT_TRUE(expectLine("page 1 "));
  // Three notches down (button 5) over the list: three steps of 40 points, in one drag or in
  // several, however the notches arrive.
  ASSERT_TRUE(click("list", 5));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "30", "5"}));
  ASSERT_TRUE(expectLine("offset 0 120"));
  // One up: back by one step.
  ASSERT_TRUE(xdotool({"click", "4"}));
  ASSERT_TRUE(expectLine("offset 0 80"));
  quitWithEscape();
}

TEST_F(qmxDemoDesktopWindowTest, AModalWaitInsideATouchStillTakesClicks) {
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(click("item 2 "));
  ASSERT_TRUE(expectLine("page 2 "));
  // The order button's touch waits in a nested run of the loop until the confirm button is
  // touched: only a window that keeps taking input there can end it (else only its own
  // limit, after this test's wait, would).
  ASSERT_TRUE(click("order"));
  ASSERT_TRUE(expectLine("waiting"));
  ASSERT_TRUE(click("confirm"));
  ASSERT_TRUE(expectLine("confirmed"));
  quitWithEscape();
}

}  // namespace

// The demo itself in the window: after its start-up it says where its page bar's buttons
// lie on the desktop; a real click on the quotes button brings that page to the front.
TEST(qmxDemoWindowedDemoTest, AClickOnThePageBarOfTheDemoSwitchesItsPage) {
#ifndef QMX_DEMO_BINARY
  GTEST_SKIP() << "the demo program is not built";
#else
  if (!testsupport::programExists("Xvfb") || !testsupport::programExists("xdotool"))
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << display.serverOutput();
  testsupport::TempFolder home;
  Child demo({QMX_DEMO_BINARY, "--window", "--home", home.path()}, childEnvironment({"DISPLAY=" + display.name()}));
  ASSERT_TRUE(demo.started());
  // The next transcript line ("[  1.234] label  text") that holds `text`.
  const auto transcriptLine = [&demo](const std::string& text) -> std::optional<std::string> {
    const auto deadline = Clock::now() + kWait;
    for (auto line = demo.line("[", deadline, true); line; line = demo.line("[", deadline, true))
      if (platform::contains(*line, text)) return line;
    return std::nullopt;
  };
  const auto placed = transcriptLine("desktop window");
  ASSERT_TRUE(placed) << demo.out() << demo.err();
  // "... window id N, scale S; page bar: button 0 at X,Y; button 1 at X,Y; ..."
  const size_t id = placed->find("window id ") + 10;
  const std::string window = placed->substr(id, placed->find(',', id) - id);
  const size_t quotes = placed->find("button 1 at ");
  ASSERT_NE(quotes, std::string::npos) << *placed;
  const std::string at = placed->substr(quotes + 12, placed->find_first_of(";\n", quotes) - quotes - 12);
  const std::string x = at.substr(0, at.find(',')), y = at.substr(at.find(',') + 1);
  const auto xdotool = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display.name(), "xdotool"});
    const auto result = testsupport::runProcess(arguments, std::chrono::duration<double>(kWait).count());
    return result.exitCode == 0;
  };
  ASSERT_TRUE(xdotool({"mousemove", "--window", window, "--sync", x, y, "click", "1"}));
  const auto shown = transcriptLine("page shown");
  ASSERT_TRUE(shown) << demo.out() << demo.err();
  EXPECT_TRUE(platform::contains(*shown, "行情")) << *shown;
  // Escape ends the window the way a user ends it, and the demo shuts down cleanly.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  EXPECT_EQ(demo.finish(Clock::now() + kWait), 0) << demo.out() << demo.err();
  EXPECT_TRUE(platform::contains(demo.out(), "every step worked")) << demo.out();
#endif
}
