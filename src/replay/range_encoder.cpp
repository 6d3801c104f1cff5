/*
 * Narrows an interval, which starts at low_ and is range_ wide, once per bit, and sends out its
 * top bytes as they settle. Encode picks a model by the previous byte and a probability by the
 * bits already coded of this one.
 */
#include "replay/range_encoder.h"

#include <array>

#include "replay/range_model.h"

namespace drovik {

using range_coding::Adapt;
using range_coding::kTop;
using range_coding::ZeroBound;

void RangeEncoder::Bit(uint16_t& probability, int bit) {
  const uint32_t bound = ZeroBound(range_, probability);
  if (bit == 0) {
    range_ = bound;
  } else {
    // A 1 takes the upper part, so low_ may pass 32 bits; bit 32 is the carry.
    low_ += bound;
    range_ -= bound;
  }
  Adapt(probability, bit);
  while (range_ < kTop) {
    range_ <<= 8;
    ShiftLow();
  }
}

// A carry out of the low end reaches bytes already decided: they wait in cache_ until it cannot.
void RangeEncoder::ShiftLow() {
  // A carry could still ripple through a top byte of 0xFF, so such a byte is only counted in
  // cacheSize_.
  if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
    const auto carry = static_cast<uint8_t>(low_ >> 32);
    uint8_t waiting = cache_;
    do {
      out_ += static_cast<char>(static_cast<uint8_t>(waiting + carry));
      // After cache_ come the held 0xFF bytes; a carry turns each into 0x00.
      waiting = 0xFF;
    } while (--cacheSize_ != 0);
    cache_ = static_cast<uint8_t>(low_ >> 24);
  }
  ++cacheSize_;
  low_ = (low_ & 0x00FFFFFFu) << 8;
}

std::string RangeEncoder::Encode(std::string_view bytes) {
  RangeEncoder coder;
  BitModels models = FreshModels();
  uint8_t before = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    std::array<uint16_t, 256>& model = models[before];
    unsigned node = 1;
    for (int shift = 7; shift >= 0; --shift) {
      const int bit = (byte >> shift) & 1;
      coder.Bit(model[node], bit);
      node = node * 2 + static_cast<unsigned>(bit);
    }
    before = byte;
  }
  // Five shifts push out cache_ and the four bytes of low_.
  for (int i = 0; i < 5; ++i) coder.ShiftLow();
  return std::move(coder.out_);
}

}  // namespace drovik
