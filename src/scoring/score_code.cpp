#include "scoring/score_code.h"

#include <cmath>

#include "scoring/code_tail.h"
#include "text/num_text.h"

namespace drovik {

namespace {

// Whoever checks a reported code must rebuild it with exactly these values; changing any of them
// invalidates every code handed out before.
constexpr double kSineWeight = 3.1;
constexpr double kSineRate = 0.618034;
constexpr double kShiftedWeight = 2.7;
constexpr double kShiftedRate = 1.414213;
constexpr double kSlowRate = 1.0 / 57.0;
constexpr int16_t kOffset = 1234;
// Keeps the mixed value within 1.25 to about 7.05: one integer digit, so the tail is made of the
// second to sixth significant digits, which differ from one score to the next.
constexpr double kAddend = 1.25;

// Symbols for the digits 0 to 9. None is a digit, a blank, the placeholder, or a character that a
// real text keeps as it is (point, exponent letter, signs), so a code can be read unambiguously.
constexpr char kSymbols[10] = {'Q', 'X', '#', 'K', '!', 'Z', '@', 'R', '%', 'W'};
constexpr char kPlaceholder = '*';

constexpr size_t kKept = 8;
constexpr size_t kDropped = 3;

double MixingFunction(int16_t score) {
  // The offset is taken in 16-bit arithmetic: a score near the bottom of the range wraps.
  const auto shifted = static_cast<int16_t>(score - kOffset);
  const double s = score;
  return kSineWeight * std::sin(s * kSineRate) +
         kShiftedWeight * std::cos(shifted * kShiftedRate) * std::sin(s * kSlowRate);
}

}  // namespace

std::string CodeTail(float mixedValue) {
  const std::string real = NumText(mixedValue).substr(0, kKept);
  // A real text of three characters or fewer (" 7", " 42", " .5") has nothing left once the first
  // three are dropped: the tail is empty and the code is the score's number text alone.
  std::string work = kPlaceholder + (real.size() > kDropped ? real.substr(kDropped) : "");
  bool replaced = true;
  while (replaced) {
    replaced = false;
    for (char digit = '0'; digit <= '9'; ++digit) {
      const size_t at = work.find(digit);
      if (at == std::string::npos) continue;
      work[at] = kSymbols[digit - '0'];
      replaced = true;
    }
  }
  return work.substr(1);
}

std::string MakeScoreCode(int16_t score) {
  const auto mixed = static_cast<float>(std::fabs(MixingFunction(score)) + kAddend);
  return NumText(int32_t{score}) + CodeTail(mixed);
}

}  // namespace drovik
