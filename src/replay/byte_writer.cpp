/*
 * Encodes integers and text by appending to one buffer, in the forms ByteReader reads back.
 */
#include "replay/byte_writer.h"

namespace drovik {

void ByteWriter::Unsigned(uint64_t value) {
  while (value >= 0x80) {
    // 300 goes out as 0xAC, 0x02.
    Byte(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  Byte(static_cast<uint8_t>(value));
}

void ByteWriter::Signed(int64_t value) {
  // The shift by 63 is all ones for a negative value: -2 becomes 3.
  Unsigned((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

void ByteWriter::Fixed32(uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8_t>(value >> shift));
}

void ByteWriter::Text(std::string_view text) {
  Unsigned(text.size());
  Raw(text);
}

}  // namespace drovik
