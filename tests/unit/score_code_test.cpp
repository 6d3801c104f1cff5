// The score code: the score's number text, then a tail that hides the mixed value's digits.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "scoring/code_tail.h"
#include "scoring/score_code.h"
#include "text/num_text.h"

namespace drovik {
namespace {

// The hash of the codes of scores 2 to 32767, as every build has made them.
constexpr uint64_t kCodesHash = 0x1b4c88759f73c1d5;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The symbol of each digit, read off the tail of " 1.d1", which begins with the symbol of d.
std::string Symbols(std::string_view digits) {
  std::string symbols;
  for (char d : digits) symbols += CodeTail(std::stof(std::string("1.") + d + "1")).at(0);
  return symbols;
}

TEST(ScoreCodeTest, SymbolsAreTenDistinctVisibleCharactersAndNoDigit) {
  const std::string symbols = Symbols("0123456789");
  ASSERT_EQ(symbols.size(), 10u);
  EXPECT_EQ(std::set<char>(symbols.begin(), symbols.end()).size(), 10u);
  for (char c : symbols) {
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) ||
                std::ispunct(static_cast<unsigned char>(c)))
        << c;
    EXPECT_FALSE(std::string(".E+-").find(c) != std::string::npos) << c;
  }
}

// Characters 4 to 8 of the real text, the digits hidden; the point, "E" and the exponent's sign
// stay. Written with digits here and turned into the symbols the tail must show.
TEST(ScoreCodeTest, TailTakesCharactersFourToEightOfTheRealText) {
  const struct {
    float mixed;
    const char* window;  // characters 4 to 8 of the real text
  } cases[] = {
      {7.0f, ""},                 // " 7": shorter than what is dropped
      {42.0f, ""},                // " 42": exactly three characters
      {0.5f, ""},                 // " .5"
      {0.25f, "5"},               // " .25"
      {0.0123456f, "12345"},      // " .0123456"
      {1.234567f, "23456"},       // " 1.234567"
      {2.2f, "2"},                // " 2.2": trailing zeros dropped
      {3.00001f, "00001"},        // " 3.00001"
      {12.34567f, ".3456"},       // " 12.34567"
      {12.0f, ""},                // " 12": no point without a fraction digit
      {123.4567f, "3.456"},       // " 123.4567"
      {1234.567f, "34.56"},       // " 1234.567"
      {12345.67f, "345.6"},       // " 12345.67"
      {123456.7f, "3456."},       // " 123456.7"
      {123456.0f, "3456"},        // " 123456"
      {1234567.0f, "34567"},      // " 1234567"
      {12345678.0f, "23456"},     // " 1.234568E+07"
      {1.5e7f, "5E+07"},          // " 1.5E+07"
      {1e8f, "+08"},              // " 1E+08"
      {0.0000123f, "23E-0"},      // " 1.23E-05"
      {0.00005555555f, "55555"},  // " 5.555555E-05"
  };
  for (const auto& c : cases) {
    std::string expected;
    for (char ch : std::string(c.window))
      expected += IsDigit(ch) ? Symbols({&ch, 1}) : std::string(1, ch);
    EXPECT_EQ(CodeTail(c.mixed), expected) << NumText(c.mixed);
  }
}

// Over every final score the game can reach: the code starts with the score's number text, the
// tail is short and shows no digit, blank or leftover of the work text, the same score always
// gives the same code, and the codes of neighbouring scores differ.
TEST(ScoreCodeTest, EveryReachableScoreGetsAWellFormedSpreadOutCode) {
  const std::string symbols = Symbols("0123456789");
  const std::string allowed = symbols + ".E+-";
  std::set<std::string> tails;
  for (int s = 2; s <= INT16_MAX; ++s) {
    const auto score = static_cast<int16_t>(s);
    const std::string code = MakeScoreCode(score);
    const std::string number = NumText(int32_t{score});
    ASSERT_EQ(code.substr(0, number.size()), number) << s;
    const std::string tail = code.substr(number.size());
    ASSERT_LE(tail.size(), 5u) << s;
    ASSERT_EQ(tail.find_first_not_of(allowed), std::string::npos) << s << ": " << tail;
    ASSERT_EQ(MakeScoreCode(score), code) << s;
    tails.insert(tail);
  }
  // Drawn at random from the 10^5 five-symbol tails, 32766 scores give about 27900 different
  // ones; a mixing function that repeats itself gives far fewer.
  EXPECT_GT(tails.size(), 25000u);
}

// A code handed out once must verify forever, on every build: Linux, both Windows builds, the
// browser. Any change to the mixing, its constants or the arithmetic that computes it (x87
// against SSE, a compiler's contraction of a * b + c) changes this hash.
TEST(ScoreCodeTest, EveryCodeIsTheOneHandedOutSinceTheFirstRelease) {
  uint64_t hash = 0xcbf29ce484222325;  // 64-bit FNV-1a over every code and a separator
  const auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3;
  };
  for (int s = 2; s <= INT16_MAX; ++s) {
    for (char c : MakeScoreCode(static_cast<int16_t>(s))) add(static_cast<unsigned char>(c));
    add('\n');
  }
  EXPECT_EQ(hash, kCodesHash) << std::hex << hash;
}

}  // namespace
}  // namespace drovik
