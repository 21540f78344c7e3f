#pragma once
// The log file "<home>/qmxLog/qmxLog.file" and the short names of log-entry headers.
// Bits of g_qmxLogLevel: 0x01 file, 0x02 console errors, 0x04 request/answer/page traces,
// 0x08 debug detail (also echoes every file entry), 0x20 connection traces.

#include <optional>
#include <string>
#include <string_view>

// Appends one entry "<br>" time "\r\n" text "\r\n"; with write == false it does nothing.
// A missing log folder is made (0700) only inside a home that exists; without a home the
// entry is dropped.
void qmxWriteLog(std::string_view text, bool write);

// One line of console output (standard error); lines from several threads never mix.
// Callers test their log bit first and never pass secrets.
void qmxConsoleLog(std::string_view text);

// The writers' convention in one call: when bit 0x01 of g_qmxLogLevel is set, appends
// "File=<file name>\r\nFunction=<function name>\r\nLine=<line>\r\n" + message.
// Use with __FILE__, __func__ (or a method's full name) and __LINE__.
void qmxWriteLogEntry(const char* file, const char* function, int line, std::string_view message);

// The last path component without its extension; nullopt for a missing string.
std::optional<std::string> qmxExtractFileNameWithoutExtension(const char* s, bool copy = true);
