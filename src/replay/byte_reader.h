// The replay file's building blocks on the way in. Any read past the end or any malformed number
// sets the reader damaged and gives 0 from then on, so that a decoder checks once, at the end of
// a section, instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace drovik {

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  uint8_t Byte();
  uint64_t Unsigned();
  int64_t Signed();
  uint32_t Fixed32();
  // A varint that must fit 32 bits.
  uint32_t Unsigned32();
  int32_t Signed32();
  std::string_view Raw(size_t count);
  std::string Text();
  // A count of items each at least one byte long: more than the bytes left is damage, so that a
  // damaged count cannot make a decoder reserve memory it will never fill.
  size_t Count();

  bool damaged() const { return damaged_; }
  void MarkDamaged() { damaged_ = true; }
  size_t left() const { return bytes_.size() - at_; }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  bool damaged_ = false;
};

}  // namespace drovik
