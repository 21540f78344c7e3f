#pragma once
// The process's highest resident size, and starting it afresh from the present size: what a
// test asserts about the memory one call took at its peak.

#include <cstddef>
#include <fstream>
#include <string>

namespace testsupport {

inline size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return static_cast<size_t>(std::stoull(line.substr(6))) << 10;
    }
  }
  return 0;
}

inline size_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return static_cast<size_t>(std::stoull(line.substr(6))) << 10;
    }
  }
  return 0;
}

inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace testsupport
