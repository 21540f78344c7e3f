#include "demo/qmxDemoOptions.h"

#include <set>
#include <string_view>

namespace {

struct ValueOption {
  std::string_view name;
  std::string qmxDemoOptions::*member;
};

constexpr ValueOption kValueOptions[] = {
    {"--home", &qmxDemoOptions::home},
    {"--bundle", &qmxDemoOptions::mainBundle},
    {"--gallery", &qmxDemoOptions::gallery},
};

}  // namespace

std::optional<qmxDemoOptions> qmxDemoOptions::parse(const std::vector<std::string>& arguments, std::string& error) {
  qmxDemoOptions options;
  std::set<std::string_view> seenOptions;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--serve") {
      options.serve = true;
      continue;
    }
    const ValueOption* matched = nullptr;
    std::optional<std::string> value;
    for (const ValueOption& option : kValueOptions) {
      if (arg == option.name) {
        matched = &option;
        if (i + 1 < arguments.size()) value = arguments[++i];
        break;
      }
      if (arg.size() > option.name.size() && arg.starts_with(option.name) && arg[option.name.size()] == '=') {
        matched = &option;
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
    if (!seenOptions.insert(matched->name).second) {
      error = std::string(matched->name) + " given twice";
      return std::nullopt;
    }
    options.*(matched->member) = *value;
  }
  return options;
}

void qmxDemoOptions::printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: qmxdemo [--home DIR] [--bundle DIR] [--serve] [--help]\n"
               "       qmxdemo --gallery DIR [--home DIR] [--bundle DIR]\n"
               "\n"
               "Starts the Kestrum libraries the way an application does, sends a quote request\n"
               "through a server channel, loads the demo page from the local HTTP server and posts\n"
               "a \"/reqxml\" request from it, prints what happened and where, and stops.\n"
               "\n"
               "  --home DIR    the application's home folder (Documents, Library, the log, the\n"
               "                web-file cache, the working copy of the resource bundle); created\n"
               "                when missing. Default: a new folder qmxdemo-XXXXXX under $TMPDIR\n"
               "                (else /tmp), so every run starts like a first launch on a new device\n"
               "                and nothing outside it is written. It is left in place for a look.\n"
               "  --bundle DIR  a main bundle folder holding \"qmx_iphone.bundle\" with your own\n"
               "                strings tables and server lists; no simulated servers are started.\n"
               "                The demo works on a copy of it in the home folder and adds its demo\n"
               "                page there; DIR itself is only read.\n"
               "                Default: the demo's own bundle, with its server lists pointed at\n"
               "                simulated broker servers started on 127.0.0.1 (free ports).\n"
               "  --serve       after the run, keep the servers up until Ctrl-C (SIGINT) or SIGTERM,\n"
               "                so a browser on this machine can open the printed page address.\n"
               "  --gallery DIR render every screen component that has a gallery entry, in the black\n"
               "                (0) and the white (1) skin at phone and tablet sizes, into\n"
               "                DIR/<class>[-<state>]-<skin>-<phone|tablet>.png, with DIR/index.html\n"
               "                showing them side by side; needs no broker. Open the index in a browser.\n"
               "  --help        this text.\n"
               "\n"
               "Exit status: 0 when every step worked, 1 when a step failed (the message says which\n"
               "and why), 2 for a bad command line, 130 when interrupted.\n");
}
