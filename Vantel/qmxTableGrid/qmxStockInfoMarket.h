#pragma once
// Tests of a stock type. A stock type is a 16-bit code: the top four bits (AND 0xF000)
// give the market, the bits AND 0xFFF0 the main market. Wider values are cut to their low
// 16 bits before the bits are read; the Hong Kong test also accepts the old codes 110 to
// 112 on the full value.

#include <cstdint>

inline uint16_t MakeMarket(uint16_t type) { return static_cast<uint16_t>(type & 0xF000); }

inline uint16_t MakeMainMarket(uint16_t type) { return static_cast<uint16_t>(type & 0xFFF0); }

inline bool MakeHKMarket(int32_t type) {
  return (type >= 110 && type <= 112) || MakeMarket(static_cast<uint16_t>(type)) == 0x2000;
}

inline bool MakeUSMarket(int32_t type) { return MakeMainMarket(static_cast<uint16_t>(type)) == 0x5F40; }
