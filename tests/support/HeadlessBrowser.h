#pragma once
// Headless Chromium for end-to-end page tests: loads one address in a fresh profile and
// returns the page's DOM once its scripts and fetches have settled.

#include <optional>
#include <string>

namespace testsupport {

class HeadlessBrowser {
 public:
  // False when no chromium is installed (tests then skip).
  static bool available();
  // The serialised DOM after `budgetMs` of virtual time; nothing when the browser failed.
  static std::optional<std::string> dumpDom(const std::string& url, int budgetMs = 5000);
};

}  // namespace testsupport
