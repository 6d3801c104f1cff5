// The replay stream's last step: an adaptive binary range coder over its bytes, each byte coded
// bit by bit with probabilities learnt from the bytes that followed the same byte before. A run's
// streams repeat themselves (tick steps of one size, moves of a few pixels), so this takes them to
// a fraction of their size without a compression library on any platform.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drovik {

// Probabilities, in 1/2048, that the next bit is 0; all start at one half.
using BitModels = std::vector<std::array<uint16_t, 256>>;
inline constexpr uint16_t kHalfProbability = 1024;
BitModels FreshModels();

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

class RangeEncoder {
 public:
  // All of `bytes`, then the coder's flush.
  static std::string Encode(std::string_view bytes);

 private:
  void Bit(uint16_t& probability, int bit);
  void ShiftLow();

  std::string out_;
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
  uint8_t cache_ = 0;
  uint64_t cacheSize_ = 1;
};

}  // namespace drovik
