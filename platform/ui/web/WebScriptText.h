#pragma once
// What handing a script text to the engine to compile costs at its worst, read from the text
// before it is handed over. The engine's parser and compiler run in one piece: neither the
// time limit nor the memory budget can stop them, so a text is taken only when its worst
// cost fits what one entry into script may take: its time limit
// (WebEngineOptions::watchdogMilliseconds) and the page's memory budget (scriptMemoryBytes).

#include <cstddef>
#include <string_view>

namespace platform {

struct WebScriptTextCost {
  double nanoseconds = 0;
  double bytes = 0;
  // What the price was made of (for tests and diagnostics).
  size_t patternBytes = 0;      // bytes that may lie inside a pattern literal
  size_t propertyEscapes = 0;   // \p{...} and \P{...}, wherever they stand
  size_t namedGroups = 0;       // (?<name>
  size_t groupReferences = 0;   // \k<name>
};

// The worst cost of compiling this text (UTF-8), whatever it turns out to hold: every byte
// at the dearest kind of code, every byte that may lie inside a pattern literal at the
// dearest kind of pattern (where the text leaves it open whether a '/' begins a pattern, it
// is priced as if it did), each property escape and each pair of named groups.
WebScriptTextCost webScriptTextCost(std::string_view text);

// Whether a text may be compiled by one call of the engine that may take this long and grow
// the process by this much (0: no such bound).
bool webScriptTextFits(std::string_view text, unsigned milliseconds, size_t memoryBytes);

// The longest text that can fit at all (one byte of the cheapest kind costs what a byte of
// code does at its worst): a text longer than this is refused without reading it.
// SIZE_MAX when neither bound is set.
size_t webScriptTextMostBytes(unsigned milliseconds, size_t memoryBytes);

}  // namespace platform
