#pragma once
// Changes values in a strings-table file of the demo's working bundle copy: the line of a
// key ("key" = "value";) gets the new value, a missing key is appended. Everything else in
// the file (comments, other keys, their order) stays as it was. Values written here are
// addresses, ports and numbers, so they need no escapes; a value holding a quote, a
// backslash or a line break is refused.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class qmxDemoStringsFile {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  qmxDemoStringsFile() = delete;

  // The text with the entries set; `note` (when not empty) goes in a comment before the
  // appended keys.
  static std::string withValues(std::string_view text, const Entries& entries, std::string_view note);
  // Rewrites the file; false (file unchanged) when it cannot be read or written, or an
  // entry cannot be written.
  static bool setValues(const std::string& path, const Entries& entries, std::string_view note);
};
