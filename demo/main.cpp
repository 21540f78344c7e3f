// qmxdemo: the demo host application. It runs the start-up sequence of an application
// built on the libraries against simulated broker servers on loopback (or the servers
// named by a bundle of your own), sends a quote request, loads the demo page from the
// local HTTP server and posts a request from it, prints what happened and where, and stops
// (or keeps serving with --serve). With --gallery it renders the screen components
// instead. See qmxDemoOptions.cpp for the options.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/qmxDemoApp.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoHome.h"
#include "demo/qmxDemoOptions.h"
#include "demo/qmxDemoWait.h"

namespace {

// Renders the gallery: the demo's own bundle (or --bundle) in a home folder of its own.
int runGallery(const qmxDemoOptions& options) {
  std::string error;
  const auto home = qmxDemoHome::prepare(options.home, error);
  const std::string bundle = options.mainBundle.empty() ? std::string(QMX_DEMO_SOURCE_DIR) + "/bundle" : options.mainBundle;
  if (!home || !qmxDemoGallery::prepare(*home, bundle, error)) {
    std::fprintf(stderr, "qmxdemo: %s\n", error.c_str());
    return qmxDemoApp::kExitFailed;
  }
  const auto written = qmxDemoGallery::writeAll(options.gallery, error);
  if (!written) {
    std::fprintf(stderr, "qmxdemo: %s\n", error.c_str());
    return qmxDemoApp::kExitFailed;
  }
  for (const std::string& name : *written) std::printf("%s/%s\n", options.gallery.c_str(), name.c_str());
  std::printf("gallery: %d pictures of %d components; open %s/index.html\n", static_cast<int>(written->size()) - 1,
              static_cast<int>(qmxDemoGallery::entries().size()), options.gallery.c_str());
  return qmxDemoApp::kExitOk;
}

}  // namespace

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
  if (!options->gallery.empty()) return runGallery(*options);
  if (options->window) {
    std::fprintf(stderr, "qmxdemo: the desktop window is not built into this demo yet\n");
    return qmxDemoApp::kExitUsage;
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
