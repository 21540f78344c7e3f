#pragma once
// QMXGridData: one cell of a quote list (text, colour, changed flag). The owner builds
// the cells and hands them to the grid row by row; owner and grid share the same cell
// objects, so a colour the grid gives a cell is seen by the owner too.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Color.h"

class QMXGridData : public platform::Object {
 public:
  QMX_OBJECT(QMXGridData, platform::Object)

  // Empty text, white, unchanged.
  QMXGridData() { initdata(); }
  void initdata();

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  // Nothing once the owner clears it; the panes then use their own text colour.
  const std::optional<platform::Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<platform::Color> color) { textColor_ = std::move(color); }
  // Kept for the owner; the grids do not read it.
  int8_t cChanged() const { return cChanged_; }
  void setCChanged(int8_t changed) { cChanged_ = changed; }

 private:
  std::string text_;
  std::optional<platform::Color> textColor_;
  int8_t cChanged_ = 0;
};

// One data row: its cells in column order. A null entry is a missing cell and is skipped.
using QMXGridDataRow = std::vector<std::shared_ptr<QMXGridData>>;
// The rows of a grid. A null entry is a missing row and is skipped. The grid and its panes
// hold the same array object, so emptying it empties every pane that shows it.
using QMXGridDataRows = std::vector<std::shared_ptr<QMXGridDataRow>>;
