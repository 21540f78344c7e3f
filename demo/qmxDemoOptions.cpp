/*
 * Turns the argument list into a qmxDemoOptions and prints the help texts. parse goes through the
 * arguments once, trying help, then the plain flags, then the skin, then the folder options, and
 * stops at the first error with a reason for the caller to show. A set of names already seen
 * catches repeats across both spellings of an option. The two print functions take the program
 * name from command, so they show the same one.
 */
#include "demo/qmxDemoOptions.h"

#include <cstdlib>
#include <set>
#include <string_view>

namespace {

// Ties an option's name to the string member it fills, so one loop in parse can serve the whole
// table.
struct ValueOption {
  std::string_view name;
  std::string qmxDemoOptions::*member;
};

// A further option that takes a folder needs a row here and its lines in printUsage; the parsing
// loop stays as it is.
constexpr ValueOption kValueOptions[] = {
    {"--home", &qmxDemoOptions::home},
    {"--bundle", &qmxDemoOptions::mainBundle},
    {"--gallery", &qmxDemoOptions::gallery},
};

}  // namespace

std::optional<qmxDemoOptions> qmxDemoOptions::parse(const std::vector<std::string>& arguments, std::string& error) {
  qmxDemoOptions options;
  // Holds views, not copies. They point into the caller's arguments, a literal or the table above,
  // which outlive this set.
  std::set<std::string_view> seenOptions;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // Parsing goes on after help, so a bad argument later on the line still makes the parse fail.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // Points at the member to switch on, or is null when the argument is not a plain flag, so the
    // repeat check is written once for the four of them.
    bool* flag = arg == "--serve"    ? &options.serve
                 : arg == "--tablet" ? &options.tablet
                 : arg == "--window" ? &options.window
                 : arg == "--play"   ? &options.play
                                     : nullptr;
    if (flag) {
      // insert reports false in second when the name was already in the set.
      if (!seenOptions.insert(arg).second) {
        error = arg + " given twice";
        return std::nullopt;
      }
      *flag = true;
      continue;
    }
    if (arg == "--skin" || arg.starts_with("--skin=")) {
      std::optional<std::string> value;
      // "--skin=" has 7 characters, so "--skin=1" leaves "1". The separate form takes the next
      // argument and moves i past it, so the loop does not read the value as an option. As the
      // last argument, "--skin" leaves the value unset and is refused below.
      if (arg != "--skin") value = arg.substr(7);
      else if (i + 1 < arguments.size()) value = arguments[++i];
      if (!value || (*value != "0" && *value != "1")) {
        error = "--skin needs 0 (black) or 1 (white)";
        return std::nullopt;
      }
      // Both spellings are recorded as "--skin", so "--skin 0 --skin=1" counts as given twice.
      if (!seenOptions.insert("--skin").second) {
        error = "--skin given twice";
        return std::nullopt;
      }
      options.skin = *value == "1" ? 1 : 0;
      continue;
    }
    const ValueOption* matched = nullptr;
    std::optional<std::string> value;
    for (const ValueOption& option : kValueOptions) {
      if (arg == option.name) {
        matched = &option;
        // When nothing follows, the value stays unset and the option is refused below with the
        // message about a folder.
        if (i + 1 < arguments.size()) value = arguments[++i];
        break;
      }
      // The size check comes first so that the character after the name exists. Requiring '='
      // there keeps longer names apart: "--homes=x" starts with "--home" but has 's' at index 6,
      // so it ends as an unknown option.
      if (arg.size() > option.name.size() && arg.starts_with(option.name) && arg[option.name.size()] == '=') {
        matched = &option;
        // For "--home=/tmp/x" the name has 6 characters, so the value starts at index 7. "--home="
        // gives an empty value, which is refused below.
        value = arg.substr(option.name.size() + 1);
        break;
      }
    }
    if (!matched) {
      error = "unknown option: " + arg;
      return std::nullopt;
    }
    if (!value || value->empty()) {
      error = std::string(matched->name) + " needs a folder";
      return std::nullopt;
    }
    // Uses the table's name and not the argument, so "--home a --home=b" is caught as a repeat.
    if (!seenOptions.insert(matched->name).second) {
      error = std::string(matched->name) + " given twice";
      return std::nullopt;
    }
    // Writes through the member pointer of the matched row: "--bundle" fills mainBundle.
    options.*(matched->member) = *value;
  }
  // Checked after the loop so that the order does not matter: "--play --window" is accepted.
  if (options.play && !options.window) {
    error = "--play needs --window";
    return std::nullopt;
  }
  return options;
}

std::string qmxDemoOptions::command() {
  const char* given = std::getenv("QMX_DEMO_COMMAND");
  // A variable that is set but empty falls back to "qmxdemo", as an unset one does.
  return given && *given ? given : "qmxdemo";
}

void qmxDemoOptions::printHint(std::FILE* out) {
  const std::string c = command();
  std::fprintf(out, "usage: %s [OPTION]...; %s --help lists the options\n", c.c_str(), c.c_str());
}

void qmxDemoOptions::printUsage(std::FILE* out) {
  const std::string c = command();
  // The command name is passed three times, once for each usage line.
  std::fprintf(out,
               "usage: %s [--home DIR] [--bundle DIR] [--tablet] [--skin 0|1] [--serve] [--help]\n"
               "       %s --window [--play] [--tablet] [--skin 0|1] [--home DIR] [--bundle DIR]\n"
               "       %s --gallery DIR [--home DIR] [--bundle DIR]\n",
               c.c_str(), c.c_str(), c.c_str());
  // This part goes through fputs, which does no formatting, so a percent sign could stand in it as
  // it is. The defaults it names are set elsewhere and have to be kept in step by hand, such as
  // the skin's 0 in the class.
  std::fputs("\n"
             "Starts the Kestrum libraries the way an application does, sends a quote request\n"
             "through a server channel, loads the demo page from the local HTTP server and posts\n"
             "a \"/reqxml\" request from it, then builds the application's window (page bar,\n"
             "quotes, trade, news and more pages) and plays a user's session through its touch\n"
             "and keyboard entry points: a picture of the window per step, with an index.html\n"
             "showing the steps in order, in HOME/session with --home, else in the folder\n"
             "qmxdemo-session under $TMPDIR (else /tmp), which the next such run replaces.\n"
             "It prints what happened and where, and stops.\n"
             "\n"
             "  --home DIR    the application's home folder (Documents, Library, the log, the\n"
             "                web-file cache, the working copy of the resource bundle); created\n"
             "                when missing, and kept. Default: a new folder qmxdemo-XXXXXX under\n"
             "                $TMPDIR (else /tmp), so every run starts like a first launch on a new\n"
             "                device; it is removed at exit, and the session's pictures go to\n"
             "                qmxdemo-session beside it.\n"
             "  --bundle DIR  a main bundle folder holding \"qmx_iphone.bundle\" with your own\n"
             "                strings tables and server lists; no simulated servers are started.\n"
             "                The demo works on a copy of it in the home folder and adds its demo\n"
             "                page there; DIR itself is only read.\n"
             "                Default: the demo's own bundle, with its server lists pointed at\n"
             "                simulated broker servers started on 127.0.0.1 (free ports).\n"
             "  --tablet      the window at tablet size (768 x 1024) instead of phone size (320 x 568).\n"
             "  --skin 0|1    the starting skin: 0 black (default), 1 white.\n"
             "                The session switches it once on the home page.\n"
             "  --window      show the application in a desktop window; with --play the session\n"
             "                plays in it at a pace a person can follow.\n"
             "  --serve       after the run, keep the servers up until Ctrl-C (SIGINT) or SIGTERM,\n"
             "                so a browser on this machine can open the printed page address.\n"
             "  --gallery DIR render every screen component that has a gallery entry, in the black\n"
             "                (0) and the white (1) skin at phone and tablet sizes, into\n"
             "                DIR/<class>[-<state>]-<skin>-<phone|tablet>.png, with DIR/index.html\n"
             "                showing them side by side; needs no broker. Open the index in a browser.\n"
             "  --help        this text.\n"
             "\n"
             "Exit status: 0 when every step worked, 1 when a step failed (the message says which\n"
             "and why), 2 for a bad command line or no desktop window, 130 when interrupted.\n",
             out);
}
