#pragma once
// IndexPath: a row of a section of a table.

#include <compare>
#include <cstdint>

namespace platform {

struct IndexPath {
  int64_t section = 0;
  int64_t row = 0;

  static IndexPath forRow(int64_t row, int64_t section = 0) { return IndexPath{section, row}; }
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace platform
