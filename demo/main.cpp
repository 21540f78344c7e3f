// qmxdemo: the demo host application. It runs the start-up sequence of an application
// built on the libraries against simulated broker servers on loopback (or the servers
// named by a bundle of your own), sends a quote request, loads the demo page from the
// local HTTP server and posts a request from it, prints what happened and where, and stops
// (or keeps serving with --serve), then builds the application's window and plays a
// user's session through it; with --window it shows that window on the desktop. With
// --gallery it renders the screen components instead. See qmxDemoOptions.cpp for the options.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "demo/qmxDemoApp.h"
#include "demo/qmxDemoDesktopWindow.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoHome.h"
#include "demo/qmxDemoOptions.h"
#include "demo/qmxDemoScreens.h"
#include "demo/qmxDemoTranscript.h"
#include "demo/qmxDemoWait.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "platform/core/Text.h"

namespace {

// Renders the gallery: the demo's own bundle (or --bundle) in a home folder of its own,
// which is removed afterwards when it was made for the run (nothing in it is the gallery's).
int runGallery(const qmxDemoOptions& options) {
  std::string error;
  const auto home = qmxDemoHome::prepare(options.home, error);
  const auto removeOwnHome = [&] {
    if (!home || !options.home.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(*home, ec);
  };
  const std::string bundle = options.mainBundle.empty() ? std::string(QMX_DEMO_SOURCE_DIR) + "/bundle" : options.mainBundle;
  if (!home || !qmxDemoGallery::prepare(*home, bundle, error)) {
    std::fprintf(stderr, "qmxdemo: %s\n", error.c_str());
    removeOwnHome();
    return qmxDemoApp::kExitFailed;
  }
  // On a terminal one line counts up as the pictures are written; a log gets only the end.
  const bool counting = ::isatty(STDOUT_FILENO) != 0;
  const auto written = qmxDemoGallery::writeAll(options.gallery, error, [counting](size_t done, size_t all) {
    if (!counting) return;
    std::printf("\rgallery: %zu of %zu pictures", done, all);
    std::fflush(stdout);
  });
  if (counting) std::printf("\r");
  removeOwnHome();
  if (!written) {
    std::fprintf(stderr, "qmxdemo: %s\n", error.c_str());
    return qmxDemoApp::kExitFailed;
  }
  std::printf("gallery: %d pictures of %d components in %s; open %s/index.html\n",
              static_cast<int>(written->size()) - 1, static_cast<int>(qmxDemoGallery::entries().size()),
              options.gallery.c_str(), options.gallery.c_str());
  return qmxDemoApp::kExitOk;
}

// Where the window is and where its page bar's buttons lie on the desktop, and each page as
// it comes to the front: what a user (or a script driving the desktop) reads to find them.
void reportWindow(const qmxDemoDesktopWindow& desktop, qmxDemoScreens& screens) {
  auto& transcript = qmxDemoTranscript::shared();
  std::string bar;
  const auto& pageBar = screens.pageBar();
  for (int64_t k = 0; pageBar; ++k) {
    const auto button = pageBar->buttonAt(k);
    if (!button) break;
    const auto b = button->bounds();
    const auto at = desktop.desktopPointOf(button->convertPointTo(platform::Point{b.midX(), b.midY()}, nullptr));
    bar += platform::format("%@button %d at %d,%d", bar.empty() ? "" : "; ", static_cast<int>(k),
                            static_cast<int>(at.x), static_cast<int>(at.y));
  }
  char scale[32];
  std::snprintf(scale, sizeof scale, "%g", desktop.scale());
  transcript.line("desktop window", platform::format("window id %@, scale %@; page bar: %@",
                                                     std::to_string(desktop.nativeWindowId()), scale, bar));
  screens.setPageShownHandler([&transcript](const std::string& name) { transcript.line("page shown", name); });
}

// The application in a desktop window: shown for a user to drive by hand, or with --play
// the session plays in it, a step a second, and the window stays until it is closed.
int runInWindow(const qmxDemoOptions& options) {
  // The display is looked for before anything starts, so a run without one leaves nothing
  // behind.
  const auto& device = qmxDemoGallery::devices()[options.tablet ? 1 : 0];
  std::string error;
  auto desktop = qmxDemoDesktopWindow::open("qmxdemo", device.environment.screenSize, error);
  if (!desktop) {
    std::fprintf(stderr, "%s\n", qmxDemoDesktopWindow::noDisplayMessage(error).c_str());
    return qmxDemoDesktopWindow::kExitNoDisplay;
  }
  qmxDemoApp app(options);
  if (app.start()) {
    desktop->show(app.rootWindow());
    reportWindow(*desktop, *app.screens());
    const auto interrupted = [] { return qmxDemoWait::interrupted(); };
    if (options.play) {
      constexpr double kSecondsBetweenSteps = 1.0;
      bool more = desktop->pump(kSecondsBetweenSteps, interrupted);
      while (more && !interrupted() && app.playStep()) more = desktop->pump(kSecondsBetweenSteps, interrupted);
      // The window stays for a look; without this line the run would seem to hang.
      if (more && !interrupted() && !desktop->closed())
        qmxDemoTranscript::shared().line("session", "over; the window stays until you close it (Escape, Ctrl+Q, its "
                                                    "close button or Ctrl-C here)");
    }
    if (!desktop->closed()) desktop->runUntilClosed(interrupted);
  }
  return app.finish();
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = qmxDemoOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "qmxdemo: %s\n", error.c_str());
    qmxDemoOptions::printHint(stderr);
    return qmxDemoApp::kExitUsage;
  }
  if (options->help) {
    qmxDemoOptions::printUsage(stdout);
    return qmxDemoApp::kExitOk;
  }
  if (!options->gallery.empty()) return runGallery(*options);
  const int code = options->window ? runInWindow(*options) : qmxDemoApp(*options).run();
  if (qmxDemoWait::abandonedWork()) {
    // A download or HTTP exchange the demo stopped waiting for may still run on a library
    // thread until its own time-out; leaving without static destructors keeps it from
    // touching torn-down globals.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
