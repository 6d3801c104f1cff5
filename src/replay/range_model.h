// The range coder's model, which its encoder and decoder must share bit for bit: the
// probabilities each bit is coded with, where they start, and how they learn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace drovik {

// Probabilities, in 1/2048, that the next bit is 0; all start at one half.
using BitModels = std::vector<std::array<uint16_t, 256>>;
inline constexpr uint16_t kHalfProbability = 1024;
inline BitModels FreshModels() {
  std::array<uint16_t, 256> half;
  half.fill(kHalfProbability);
  return BitModels(256, half);
}

// What the encoder and the decoder must agree on, bit for bit.
namespace range_coding {
inline constexpr int kProbabilityBits = 11;
inline constexpr int kAdaptShift = 5;
inline constexpr uint32_t kTop = uint32_t{1} << 24;

// The share of `range` that stands for a 0.
inline uint32_t ZeroBound(uint32_t range, uint16_t probability) {
  return (range >> kProbabilityBits) * probability;
}

// Learns from the bit just coded.
inline void Adapt(uint16_t& probability, int bit) {
  if (bit == 0)
    probability = static_cast<uint16_t>(
        probability + (((uint32_t{1} << kProbabilityBits) - probability) >> kAdaptShift));
  else
    probability = static_cast<uint16_t>(probability - (probability >> kAdaptShift));
}
}  // namespace range_coding

}  // namespace drovik
