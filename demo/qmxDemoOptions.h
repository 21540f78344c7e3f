#pragma once
// The demo's command line:
//
//   qmxdemo [--home DIR] [--bundle DIR] [--tablet] [--skin 0|1] [--serve] [--help]
//   qmxdemo --window [--play] [--tablet] [--skin 0|1] [--home DIR] [--bundle DIR]
//   qmxdemo --gallery DIR [--home DIR] [--bundle DIR]
//
// Both "--home DIR" and "--home=DIR" are taken. An empty value, a repeated option or any
// other argument is an error (the caller prints the usage and exits with 2).

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class qmxDemoOptions {
 public:
  std::string home;        // empty: a fresh folder (qmxDemoHome chooses it)
  std::string mainBundle;  // empty: the demo's own bundle, run against the simulated broker
  std::string gallery;     // non-empty: render the gallery into this folder instead of the run
  bool serve = false;      // keep serving until SIGINT or SIGTERM
  bool tablet = false;     // the window at tablet size instead of phone size
  int skin = 0;            // the starting skin: 0 black, 1 white
  bool window = false;     // show the application in a desktop window
  bool play = false;       // with window: play the session in it
  bool help = false;

  // The options, or nothing with a one-line reason in `error`.
  static std::optional<qmxDemoOptions> parse(const std::vector<std::string>& arguments, std::string& error);
  // The command the usage names: what the user typed, as a launcher script tells it in
  // QMX_DEMO_COMMAND (./run.sh sets it), else "qmxdemo".
  static std::string command();
  static void printUsage(std::FILE* out);
  // One line after a bad command line, so its error stays in sight.
  static void printHint(std::FILE* out);
};
