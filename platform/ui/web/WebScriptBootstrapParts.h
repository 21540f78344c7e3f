#pragma once
// The parts of the page engine's script (see WebScriptBootstrap.h), in the order they run
// as one script; for WebScriptBootstrap.cpp, which joins them.

namespace platform {

const char* webScriptBootstrapSizes();  // inside the opening part's caps
const char* webScriptBootstrapText();   // inside the opening part's caps, after the sizes
const char* webScriptBootstrapDom();
const char* webScriptBootstrapWindow();

}  // namespace platform
