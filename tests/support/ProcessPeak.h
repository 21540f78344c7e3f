#pragma once
// The process's highest resident size, and starting it afresh from the present size: what a
// test asserts about the memory one call took at its peak.

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

// A size line of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes.
inline size_t processStatusBytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return static_cast<size_t>(std::stoull(line.substr(field.size()))) << 10;
  }
  return 0;
}

inline size_t peakResidentBytes() { return processStatusBytes("VmHWM:"); }
inline size_t residentBytes() { return processStatusBytes("VmRSS:"); }
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace testsupport
