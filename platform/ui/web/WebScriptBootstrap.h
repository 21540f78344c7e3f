#pragma once
// The script side of the page engine: document, window, events, timers, fetch,
// XMLHttpRequest and URLSearchParams, written in script over the engine's native bridge
// (the hidden global "__qmx", which the script takes and removes before the page runs).

namespace platform {

const char* webScriptBootstrap();

}  // namespace platform
