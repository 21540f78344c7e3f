// qmxdemo: the demo host application. It runs the start-up sequence of an application
// built on the libraries against simulated broker servers on loopback (or the servers
// named by a bundle of your own), sends a quote request, loads the demo page from the
// local HTTP server and posts a request from it, prints what happened and where, and stops
// (or keeps serving with --serve). See qmxDemoOptions.cpp for the options.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/qmxDemoApp.h"
#include "demo/qmxDemoOptions.h"
#include "demo/qmxDemoWait.h"

int main(int argc, char** argv) {
  std::string error;
  const auto options = qmxDemoOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "qmxdemo: %s\n", error.c_str());
    qmxDemoOptions::printUsage(stderr);
    return qmxDemoApp::kExitUsage;
  }
  if (options->help) {
    qmxDemoOptions::printUsage(stdout);
    return qmxDemoApp::kExitOk;
  }
  const int code = qmxDemoApp(*options).run();
  if (qmxDemoWait::abandonedWork()) {
    // A download or HTTP exchange the demo stopped waiting for may still run on a library
    // thread until its own time-out; leaving without static destructors keeps it from
    // touching torn-down globals.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
