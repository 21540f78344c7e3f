#pragma once
// A web page whose load events and console messages a test reads back.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"

namespace testsupport {

// Options under which a page's scripts have no bound of time or memory, so no single
// built-in call is bounded either: the page starts with the engine's built-ins as they are.
inline platform::WebEngineOptions withoutScriptBounds() {
  platform::WebEngineOptions options;
  options.scriptMemoryBytes = 0;
  options.watchdogMilliseconds = 0;
  options.scriptShareMilliseconds = 0;
  options.scriptBuiltInMilliseconds = 0;
  return options;
}

struct WatchedPage {
  std::shared_ptr<platform::WebPage> page;
  std::vector<std::string> events;  // "finish" or "fail CODE", in order
  std::vector<std::string> console;

  bool saw(const std::string& text) const {
    return std::any_of(console.begin(), console.end(),
                       [&text](const std::string& m) { return platform::contains(m, text); });
  }

  // The load failed as a page past a bound fails (-1103): its memory, most often.
  bool failedForMemory() const { return std::find(events.begin(), events.end(), "fail -1103") != events.end(); }

  static std::unique_ptr<WatchedPage> make() {
    auto watched = std::make_unique<WatchedPage>();
    WatchedPage* w = watched.get();
    w->page = platform::WebPage::create();
    w->page->onLoadFinish = [w] { w->events.push_back("finish"); };
    w->page->onLoadFail = [w](const platform::WebError& error) {
      w->events.push_back("fail " + std::to_string(error.code));
    };
    w->page->onConsoleMessage = [w](const std::string& m) { w->console.push_back(m); };
    return watched;
  }
};

}  // namespace testsupport
