// The game's pseudo-random numbers: where obstacles fall and which colour a mark takes.
#pragma once

#include <cstdint>
#include <random>

namespace drovik {

class RandomUnit {
 public:
  void Seed(uint32_t seed) { engine_.seed(seed); }
  // Uniform in [0, 1): 24 random bits, a value of single precision, never 1.
  double Next() { return static_cast<double>(engine_() >> 8) / 16777216.0; }

 private:
  std::mt19937 engine_;
};

}  // namespace drovik
