#pragma once
// The engine options a layout benchmark runs under: the engine's own bounds, or none, so a
// pair of runs shows what the bounds cost an ordinary page.
#include "platform/ui/web/WebScriptContext.h"

inline void qmxWithoutLayoutBounds(platform::WebEngineOptions& options) {
  options.layoutMilliseconds = 0;
  options.layoutMaxBoxes = 0;
  options.layoutMaxColspan = 0;
  options.layoutMaxRowspan = 0;
  options.layoutMaxTableDepth = 0;
  options.layoutMaxFonts = 0;
  options.layoutMaxShapedBytes = 0;
  options.layoutMaxCombiningMarks = 0;
  options.layoutMaxMarkupBytes = 0;
  options.layoutMaxGeneratedBoxes = 0;
  options.layoutMaxGridSteps = 0;
  options.drawMilliseconds = 0;
}

inline platform::WebEngineOptions qmxLayoutOptions(bool bounded) {
  platform::WebEngineOptions options;
  if (!bounded) {
    qmxWithoutLayoutBounds(options);
  }
  return options;
}
