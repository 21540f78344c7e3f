#pragma once
// Display names of the server kinds (session bits) in the demo's transcript.

#include <string>

inline std::string qmxDemoKindName(int kind) {
  switch (kind) {
    case 1: return "quotes";
    case 2: return "trading";
    case 4: return "news";
    case 8: return "load balancing";
    case 16: return "margin trading";
    case 32: return "account opening";
    default: return "kind " + std::to_string(kind);
  }
}
