// The digit passes over a stored line exactly as the game describes them: slow and plain, the
// yardstick for the fast UnscrambleDigits in the tests and the fuzzer.
#pragma once

#include <array>
#include <string>

#include "storage/score_file.h"

namespace drovik::test {

// The pair of each digit, as ScrambleDigits writes it.
inline std::array<std::string, 10> DigitPairs() {
  std::array<std::string, 10> pairs;
  for (int d = 0; d < 10; ++d)
    pairs[d] = ScrambleDigits(std::string(1, static_cast<char>('0' + d)));
  return pairs;
}

inline std::string LiteralUnscramble(std::string text, const std::array<std::string, 10>& pairs) {
  for (bool replaced = true; replaced;) {
    replaced = false;
    for (int d = 0; d < 10; ++d) {
      const size_t at = text.find(pairs[d]);
      if (at == std::string::npos) continue;
      text.replace(at, pairs[d].size(), 1, static_cast<char>('0' + d));
      replaced = true;
    }
  }
  return text;
}

}  // namespace drovik::test
