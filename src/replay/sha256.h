// SHA-256 (FIPS 180-4), for naming a replay by its bytes and a run by its play: the ranking keys
// what it stores by these, so they must be the standard digest that any other tool computes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace drovik {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  Sha256Digest Finish();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
};

Sha256Digest Sha256Of(std::string_view bytes);
// Lower-case hexadecimal, as sha256sum prints it.
std::string HexDigest(const Sha256Digest& digest);

}  // namespace drovik
