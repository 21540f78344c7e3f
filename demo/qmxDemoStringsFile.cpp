/*
 * Edits a strings table as text, line by line, so that untouched lines keep their wording and
 * order. Lines whose key matches an entry are replaced, and entries that found no line are
 * appended. The file version first refuses input that would break the syntax, then builds the
 * whole new text in memory and writes it only once it parses.
 */
#include "demo/qmxDemoStringsFile.h"

#include "platform/core/FileUtil.h"
#include "platform/core/StringsTable.h"
#include "platform/core/Text.h"

namespace {

constexpr size_t kMaxTableBytes = 1024 * 1024;

bool writable(std::string_view text) { return text.find_first_of("\"\\\r\n") == std::string_view::npos; }

std::string entryLine(const std::string& key, const std::string& value) {
  return "\"" + key + "\" = \"" + value + "\";";
}

// The key a line starts with ("key" = ...), or empty.
std::string_view lineKey(std::string_view line) {
  // A line such as "port" = "80"; gives port, with leading blanks allowed. Without the opening
  // quote, the closing quote or the equals sign the result is empty, which the caller treats as no
  // key.
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line[start] != '"') return {};
  const size_t end = line.find('"', start + 1);
  if (end == std::string_view::npos) return {};
  const size_t equals = line.find_first_not_of(" \t", end + 1);
  if (equals == std::string_view::npos || line[equals] != '=') return {};
  return line.substr(start + 1, end - start - 1);
}

}  // namespace

std::string qmxDemoStringsFile::withValues(std::string_view text, const Entries& entries, std::string_view note) {
  std::vector<bool> placed(entries.size(), false);
  std::vector<std::string> lines;
  for (const std::string& line : platform::split(text, "\n")) {
    const std::string_view key = lineKey(line);
    // The entry count stands for no match, since valid indexes stop one below it.
    size_t match = entries.size();
    for (size_t i = 0; i < entries.size() && !key.empty(); ++i) {
      if (entries[i].first == key) {
        match = i;
        break;
      }
    }
    if (match == entries.size()) {
      lines.push_back(line);
    } else if (!placed[match]) {
      // A key listed twice keeps only its first line; the later one would win otherwise.
      lines.push_back(entryLine(entries[match].first, entries[match].second));
      placed[match] = true;
    }
  }
  // The text's final line break leaves an empty last piece; appended keys go before it.
  const bool endsWithBreak = !lines.empty() && lines.back().empty();
  if (endsWithBreak) lines.pop_back();
  // An empty note counts as already written, so no comment is added; otherwise it is written once,
  // before the first appended key, and not at all when nothing is appended.
  bool noteWritten = note.empty();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (placed[i]) continue;
    if (!noteWritten) {
      lines.push_back("");
      lines.push_back("/* " + std::string(note) + " */");
      noteWritten = true;
    }
    lines.push_back(entryLine(entries[i].first, entries[i].second));
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  // Each line was given a break, so the extra one goes when the input had none: "a\nb" becomes
  // "a\nb\n" and then "a\nb" again.
  if (!endsWithBreak && !out.empty()) out.pop_back();
  return out;
}

bool qmxDemoStringsFile::setValues(const std::string& path, const Entries& entries, std::string_view note) {
  for (const auto& [key, value] : entries) {
    if (key.empty() || !writable(key) || !writable(value)) return false;
  }
  if (!writable(note) || note.find("*/") != std::string_view::npos) return false;
  const auto text = platform::FileUtil::readTextFile(path, kMaxTableBytes);
  if (!text) return false;
  const std::string changed = withValues(*text, entries, note);
  // A file that no longer parses would silently give every key its built-in default.
  if (!platform::StringsTable::parseText(changed)) return false;
  return platform::FileUtil::writeAtomically(path, changed, 0644);
}
