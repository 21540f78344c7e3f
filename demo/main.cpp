// The demo host application: sets up its folders and resource bundle, assigns the
// configuration globals, starts the libraries and tells where everything is.
//
//   qmxdemo [--home DIR] [--bundle DIR]
//     --home DIR    the application's home folder (Documents, Library, the log folder);
//                   default: "qmxdemo-home" next to the program
//     --bundle DIR  the main bundle folder that holds "qmx_iphone.bundle";
//                   default: the bundle folder beside the demo's sources

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"

namespace {

struct Options {
  std::string home;
  std::string mainBundle;
};

std::string programFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  return platform::FileUtil::parentFolder(std::string_view(buf, static_cast<size_t>(n)));
}

void printUsage(std::FILE* out) {
  std::fprintf(out, "usage: qmxdemo [--home DIR] [--bundle DIR]\n");
}

std::optional<Options> parseArguments(int argc, char** argv) {
  Options options{platform::FileUtil::join(programFolder(), "qmxdemo-home"),
                  std::string(QMX_DEMO_SOURCE_DIR) + "/bundle"};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc && argv[i + 1][0] != '\0';
    if (arg == "--home" && hasValue) {
      options.home = argv[++i];
    } else if (arg == "--bundle" && hasValue) {
      options.mainBundle = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

void printStartUpValues() {
  std::printf("KestrumInit set:\n");
  std::printf("  g_nqmxProtocol   %d\n", static_cast<int>(g_nqmxProtocol));
  std::printf("  g_Http_MAX_AGE   %d\n", g_Http_MAX_AGE.load());
  std::printf("  g_nSkinType      %d\n", g_nSkinType.load());
  std::printf("  g_newHeartBeat   %d\n", g_newHeartBeat.load());
  std::printf("  g_nqmxHaveBtnOK  %d\n", g_nqmxHaveBtnOK.load());
  std::printf("  g_qmxLogLevel    %d\n", g_qmxLogLevel.load());
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseArguments(argc, argv);
  if (!options) {
    printUsage(stderr);
    return 2;
  }

  if (!platform::AppFolders::setHome(options->home)) {
    std::fprintf(stderr, "qmxdemo: cannot create the home folder %s\n", options->home.c_str());
    return 1;
  }
  platform::AppFolders::setMainBundle(options->mainBundle);

  // The bundle name is assigned first: start-up finds the strings tables through it.
  g_nsBundlename = "qmx_iphone";
  const auto resources = platform::Bundle::main()->bundleWithName(g_nsBundlename.get(), "bundle");
  if (!resources) {
    std::fprintf(stderr, "qmxdemo: no %s.bundle in %s\n", g_nsBundlename.get().c_str(), options->mainBundle.c_str());
    return 1;
  }

  KestrumInit();

  std::printf("qmxdemo\n");
  std::printf("  home folder      %s\n", platform::AppFolders::home().c_str());
  std::printf("  main bundle      %s\n", platform::AppFolders::mainBundle().c_str());
  std::printf("  resource bundle  %s\n", resources->path().c_str());
  std::printf("  log file         %s\n",
              platform::FileUtil::join(platform::AppFolders::home(), "qmxLog/qmxLog.file").c_str());
  printStartUpValues();
  return 0;
}
