// The replay stream's first step on the way in: the range coder's decoder (see range_encoder.h),
// over the model it shares with the encoder (range_model.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace drovik {

class RangeDecoder {
 public:
  // `length` bytes out of `coded`; nothing when `coded` ends before they are decided or holds
  // bytes after them, which only damage does.
  static std::optional<std::string> Decode(std::string_view coded, size_t length);

 private:
  explicit RangeDecoder(std::string_view coded) : in_(coded) {}
  int Bit(uint16_t& probability);
  uint8_t Next();

  std::string_view in_;
  size_t at_ = 0;
  bool overrun_ = false;
  uint32_t range_ = 0xFFFFFFFF;
  uint32_t code_ = 0;
};

}  // namespace drovik
