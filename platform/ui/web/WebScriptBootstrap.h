#pragma once
// The script side of the page engine: document, window, events, timers, fetch,
// XMLHttpRequest and URLSearchParams, written in script over the engine's native bridge
// (the hidden global "__qmx", which the script takes and removes before the page runs).

namespace platform {

// With the caps on built-in calls (see WebScriptContext::boundsBuiltIns), or without.
const char* webScriptBootstrap(bool capped);
// The caps alone, as a script of their own over a bridge of the four calls they read
// (allocationLimit, builtInMilliseconds, scriptTextFits, scriptTextMostBytes): run on a
// context before webScriptBootstrap(false), they leave it as webScriptBootstrap(true) does.
const char* webScriptBootstrapCaps();
// Calls the capped built-ins an ordinary page uses first, once each on small values, and
// leaves nothing else behind: run on a context made ahead after the caps.
const char* webScriptWarmUp();

}  // namespace platform
