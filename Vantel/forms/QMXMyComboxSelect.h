#pragma once
// QMXMyComboxSelect: how the picker combo reports a choice: the identifier the host gave
// the choice, the row (never negative) and its text.

#include <cstdint>
#include <string>

class QMXMyComboxSelect {
 public:
  virtual ~QMXMyComboxSelect() = default;

  virtual void OnComboxSel(uint32_t nComboxID, int64_t nSel, const std::string& nsText) = 0;
};
