// The replay file's building blocks on the way out: bytes, variable-length integers (seven bits a
// byte, low first) and their signed form (zigzag), so that the small numbers a run is made of take
// one byte each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drovik {

class ByteWriter {
 public:
  void Byte(uint8_t value) { bytes_ += static_cast<char>(value); }
  void Raw(std::string_view bytes) { bytes_ += bytes; }
  void Unsigned(uint64_t value);
  void Signed(int64_t value);
  // Four bytes, low first: a value whose every bit counts, such as a float's.
  void Fixed32(uint32_t value);
  // Its length, then its bytes.
  void Text(std::string_view text);

  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace drovik
