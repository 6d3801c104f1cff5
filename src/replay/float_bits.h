// A single-precision real as its 32 bits and back, exactly: replays store positions and scales
// bit for bit. Written out because not every standard library the game builds with has
// std::bit_cast.
#pragma once

#include <cstdint>
#include <cstring>

namespace drovik {

inline uint32_t FloatBits(float value) {
  static_assert(sizeof(float) == sizeof(uint32_t));
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline float BitsFloat(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace drovik
