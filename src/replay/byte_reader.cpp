/*
 * Decodes bytes, varints, fixed words and length-prefixed text from one position that only moves
 * forward. The number reads are built on Byte, so damage found there reaches their callers as 0.
 */
#include "replay/byte_reader.h"

#include <limits>

namespace drovik {

uint8_t ByteReader::Byte() {
  if (damaged_ || at_ >= bytes_.size()) {
    damaged_ = true;
    return 0;
  }
  return static_cast<uint8_t>(bytes_[at_++]);
}

uint64_t ByteReader::Unsigned() {
  uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const uint8_t byte = Byte();
    if (damaged_) return 0;
    // The tenth byte has room for one bit only.
    if (shift == 63 && byte > 1) break;
    // The low group comes first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  damaged_ = true;
  return 0;
}

int64_t ByteReader::Signed() {
  const uint64_t zigzag = Unsigned();
  // Undoes zigzag: 3 gives 1 ^ -1 = -2, and 4 gives 2.
  return static_cast<int64_t>(zigzag >> 1) ^ -static_cast<int64_t>(zigzag & 1);
}

uint32_t ByteReader::Fixed32() {
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(Byte()) << shift;
  // Damage part-way drops the bytes already gathered.
  return damaged_ ? 0 : value;
}

uint32_t ByteReader::Unsigned32() {
  const uint64_t value = Unsigned();
  if (value > std::numeric_limits<uint32_t>::max()) {
    damaged_ = true;
    return 0;
  }
  return static_cast<uint32_t>(value);
}

int32_t ByteReader::Signed32() {
  const int64_t value = Signed();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    damaged_ = true;
    return 0;
  }
  return static_cast<int32_t>(value);
}

std::string_view ByteReader::Raw(size_t count) {
  // Comparing with left() avoids the sum at_ + count, which could overflow.
  if (damaged_ || count > left()) {
    damaged_ = true;
    return {};
  }
  // This is a view into the bytes the reader was given, valid only while they live; Text copies
  // it.
  const std::string_view part = bytes_.substr(at_, count);
  at_ += count;
  return part;
}

std::string ByteReader::Text() {
  const size_t length = Count();
  return std::string(Raw(length));
}

size_t ByteReader::Count() {
  const uint64_t count = Unsigned();
  if (count > left()) {
    damaged_ = true;
    return 0;
  }
  return static_cast<size_t>(count);
}

}  // namespace drovik
