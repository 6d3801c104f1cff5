// The replay stream's last step: an adaptive binary range coder over its bytes, each byte coded
// bit by bit with probabilities learnt from the bytes that followed the same byte before. A run's
// streams repeat themselves (tick steps of one size, moves of a few pixels), so this takes them to
// a fraction of their size without a compression library on any platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drovik {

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
