/*
 * Repeats the encoder's arithmetic to recover each bit from code_, the coded value's offset within
 * the current range. Both sides must pick the same models and adapt them in the same order, or
 * later bits go wrong.
 */
#include "replay/range_decoder.h"

#include <array>

#include "replay/range_model.h"

namespace drovik {

using range_coding::Adapt;
using range_coding::kTop;
using range_coding::ZeroBound;

uint8_t RangeDecoder::Next() {
  if (at_ >= in_.size()) {
    overrun_ = true;
    return 0;
  }
  return static_cast<uint8_t>(in_[at_++]);
}

int RangeDecoder::Bit(uint16_t& probability) {
  const uint32_t bound = ZeroBound(range_, probability);
  int bit;
  // In a well-formed stream code_ stays below range_; a fresh model splits 0xFFFFFFFF at
  // 0x7FFFFC00.
  if (code_ < bound) {
    range_ = bound;
    bit = 0;
  } else {
    code_ -= bound;
    range_ -= bound;
    bit = 1;
  }
  Adapt(probability, bit);
  // Keeps range_ at 2^24 or more, so that ZeroBound has enough bits left to split.
  while (range_ < kTop) {
    range_ <<= 8;
    code_ = (code_ << 8) | Next();
  }
  return bit;
}

std::optional<std::string> RangeDecoder::Decode(std::string_view coded, size_t length) {
  RangeDecoder coder(coded);
  // The encoder's first byte is always 0: the cache it starts with.
  if (coder.Next() != 0) return std::nullopt;
  for (int i = 0; i < 4; ++i) coder.code_ = (coder.code_ << 8) | coder.Next();
  BitModels models = FreshModels();
  std::string bytes;
  bytes.reserve(length);
  uint8_t before = 0;
  for (size_t i = 0; i < length && !coder.overrun_; ++i) {
    std::array<uint16_t, 256>& model = models[before];
    // node starts at 1 and gathers the bits high first, so eight bits end at 256 plus the byte.
    unsigned node = 1;
    while (node < 256) node = node * 2 + static_cast<unsigned>(coder.Bit(model[node]));
    before = static_cast<uint8_t>(node - 256);
    bytes += static_cast<char>(before);
  }
  if (coder.overrun_ || coder.at_ != coded.size()) return std::nullopt;
  return bytes;
}

}  // namespace drovik
