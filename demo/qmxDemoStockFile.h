#pragma once
// The demo's stock list (qmxDemoStocks.txt in the resource bundle): one stock a line, ten
// cells between '|', '#' lines and empty lines skipped. The file's own header tells the cells.
// The simulated quotes server answers windows of it, and the trading server takes orders
// only for its codes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class qmxDemoStockFile {
 public:
  static constexpr const char* kName = "qmxDemoStocks";
  static constexpr const char* kType = "txt";
  static constexpr size_t kCells = 10;
  // Far above the demo's own list: a file this long is not a stock list.
  static constexpr size_t kMaxBytes = 16 * 1024 * 1024;

  // The list, or nothing with a reason (naming the file and the line) in `error`.
  static std::optional<qmxDemoStockFile> load(const std::string& path, std::string& error);
  // The same for the file's text; `where` names it in the reason.
  static std::optional<qmxDemoStockFile> parse(std::string_view text, const std::string& where, std::string& error);

  // The stock lines in file order, without their line ends.
  const std::vector<std::string>& rows() const { return rows_; }
  bool hasCode(std::string_view code) const { return codes_.count(std::string(code)) > 0; }

 private:
  qmxDemoStockFile() = default;

  std::vector<std::string> rows_;
  std::unordered_set<std::string> codes_;
};
