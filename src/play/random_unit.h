// The game's pseudo-random numbers: where obstacles fall and which colour a mark takes.
#pragma once

#include <cstdint>
#include <random>

namespace drovik {

class RandomUnit {
 public:
  void Seed(uint32_t seed) {
    engine_.seed(seed);
    seed_ = seed;
    draws_ = 0;
  }
  // Uniform in [0, 1): 24 random bits, a value of single precision, never 1.
  double Next() {
    ++draws_;
    return static_cast<double>(engine_() >> 8) / 16777216.0;
  }

  // Where the sequence stands: its seed and the values drawn since, which is all a replay needs
  // to continue it.
  uint32_t seed() const { return seed_; }
  uint64_t draws() const { return draws_; }
  void Restore(uint32_t seed, uint64_t draws) {
    Seed(seed);
    engine_.discard(draws);
    draws_ = draws;
  }

 private:
  std::mt19937 engine_;
  uint32_t seed_ = std::mt19937::default_seed;
  uint64_t draws_ = 0;
};

}  // namespace drovik
