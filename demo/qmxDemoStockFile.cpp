/*
 * Loads a stock list from disk and checks it in full before handing it out. The file is read under
 * a size cap, then cut into lines, and each stock line must pass its checks before its text and
 * code are stored. The first bad line ends the parse with a reason, so a caller gets a complete
 * list or nothing.
 */
#include "demo/qmxDemoStockFile.h"

#include <algorithm>

#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace {

bool isSixDigits(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<qmxDemoStockFile> qmxDemoStockFile::load(const std::string& path, std::string& error) {
  if (!platform::FileUtil::isRegularFile(path)) {
    error = "the stock file " + path + " is missing";
    return std::nullopt;
  }
  const auto text = platform::FileUtil::readTextFile(path, kMaxBytes);
  if (!text) {
    error = platform::format("the stock file %@ cannot be read (or is above %d bytes)", path,
                             static_cast<int>(kMaxBytes));
    return std::nullopt;
  }
  return parse(*text, path, error);
}

std::optional<qmxDemoStockFile> qmxDemoStockFile::parse(std::string_view text, const std::string& where,
                                                        std::string& error) {
  qmxDemoStockFile file;
  // Counts comments and blank lines too, so the number in a reason matches what an editor shows.
  size_t lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Steps past the break; after a last line without one this is size + 1, which also ends the
    // loop.
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto fail = [&](const std::string& why) {
      error = platform::format("the stock file %@, line %d: %@", where, static_cast<int>(lineNumber), why);
      return std::nullopt;
    };
    const std::vector<std::string> cells = platform::split(line, "|");
    if (cells.size() != kCells)
      return fail(platform::format("%d cells where a stock has %d", static_cast<int>(cells.size()),
                                   static_cast<int>(kCells)));
    if (!isSixDigits(cells[0])) return fail("the code \"" + cells[0] + "\" is not six digits");
    if (cells[1].empty()) return fail("the stock " + cells[0] + " has no name");
    // The insert both records the code and detects a repeat: its second member is false when the
    // code was already there.
    if (!file.codes_.insert(cells[0]).second) return fail("the code " + cells[0] + " is listed twice");
    file.rows_.emplace_back(line);
  }
  if (file.rows_.empty()) {
    error = "the stock file " + where + " lists no stocks";
    return std::nullopt;
  }
  return file;
}
