#pragma once
// The script side of the page engine: document, window, events, timers, fetch,
// XMLHttpRequest and URLSearchParams, written in script over the engine's native bridge
// (the hidden global "__qmx", which the script takes and removes before the page runs).

namespace platform {

// With the caps on built-in calls (see WebScriptContext::boundsBuiltIns), or without.
const char* webScriptBootstrap(bool capped);

}  // namespace platform
