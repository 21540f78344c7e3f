/*
 * Runs chromium once through runProcess and returns what it prints.
 */
#include "tests/support/HeadlessBrowser.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace testsupport {

bool HeadlessBrowser::available() { return programExists("chromium"); }

std::optional<std::string> HeadlessBrowser::dumpDom(const std::string& url, int budgetMs) {
  // Declared before the run so the profile folder lasts until the browser has exited.
  TempFolder profile;
  // A page's sans-serif text in the face our web view draws it with, so boxes compare.
  const std::string fonts = std::string(QMX_SOURCE_DIR) + "/tests/support/chromium-fonts.conf";
  // env sets the font configuration for the browser alone; this process's environment stays
  // unchanged. The 120 is real seconds, separate from the virtual budgetMs.
  const ProcessResult run = runProcess(
      {"env", "FONTCONFIG_FILE=" + fonts, "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
       "--disable-background-networking", "--disable-component-update", "--disable-sync",
       "--user-data-dir=" + profile.path(), "--virtual-time-budget=" + std::to_string(budgetMs), "--dump-dom", url},
      120);
  if (run.exitCode != 0 || run.out.empty()) return std::nullopt;
  return run.out;
}

}  // namespace testsupport
