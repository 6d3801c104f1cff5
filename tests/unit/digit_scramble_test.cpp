// The digit pairs, and the passes that put them in and take them out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "storage/score_file.h"
#include "support/literal_unscramble.h"

namespace drovik::test {
namespace {

// Every property the reader relies on to find a pair only where the writer put one.
TEST(DigitPairTest, PairsAreDistinctControlCharactersThatNeverFormAcrossABoundary) {
  const std::array<std::string, 10> pairs = DigitPairs();
  const std::set<int> forbidden = {2, 9, 10, 13, 26};
  for (const std::string& pair : pairs) {
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_NE(pair[0], pair[1]);
    for (char c : pair) {
      EXPECT_TRUE(c >= 1 && c <= 31) << int{c};
      EXPECT_EQ(forbidden.count(c), 0u) << int{c};
    }
  }
  EXPECT_EQ(std::set<std::string>(pairs.begin(), pairs.end()).size(), 10u);
  for (const std::string& p : pairs)
    for (const std::string& q : pairs)
      EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::string{p[1], q[0]}), 0)
          << "pair across " << int{p[0]} << "," << int{p[1]} << " | " << int{q[0]} << ","
          << int{q[1]};
}

TEST(DigitPairTest, ScrambledTextHasNoDigitAndComesBackWhole) {
  const std::string texts[] = {
      "",
      "0123456789",
      " 99\x02"
      "2026/12/16 15:00:00\x02"
      "Name 42\x02-7",
      "00000000000000000000",
      "テスト１２３ full-width digits stay",
  };
  for (const std::string& text : texts) {
    const std::string stored = ScrambleDigits(text);
    const auto digits =
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    EXPECT_EQ(stored.find_first_of("0123456789"), std::string::npos) << text;
    EXPECT_EQ(stored.size(), text.size() + static_cast<size_t>(digits)) << text;
    EXPECT_EQ(UnscrambleDigits(stored), text);
  }
}

// Altered lines can hold pairs that overlap or run into stray control characters; whatever the
// line, the fast passes must end where the literal ones do.
TEST(DigitPairTest, UnscrambleEndsWhereTheLiteralPassesEnd) {
  const std::array<std::string, 10> pairs = DigitPairs();
  std::string alphabet = "x5";
  for (const std::string& pair : pairs)
    for (char c : pair)
      if (alphabet.find(c) == std::string::npos) alphabet += c;

  // Every line of up to four characters over the pairs' characters, a digit and a letter.
  std::string line;
  const auto all = [&](auto&& self, size_t length) -> void {
    ASSERT_EQ(UnscrambleDigits(line), LiteralUnscramble(line, pairs))
        << ::testing::PrintToString(line);
    if (length == 4) return;
    for (char c : alphabet) {
      line.push_back(c);
      self(self, length + 1);
      line.pop_back();
    }
  };
  all(all, 0);

  // Longer lines made mostly of whole pairs and of the pieces where two pairs overlap.
  std::vector<std::string> pieces(pairs.begin(), pairs.end());
  for (const std::string& p : pairs)
    for (const std::string& q : pairs)
      if (p[1] == q[0]) pieces.push_back(p + q[1]);
  for (char c : alphabet) pieces.emplace_back(1, c);
  std::mt19937 random(20261216);
  for (int round = 0; round < 20000; ++round) {
    line.clear();
    const int count = std::uniform_int_distribution<int>(1, 40)(random);
    for (int i = 0; i < count; ++i)
      line += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    ASSERT_EQ(UnscrambleDigits(line), LiteralUnscramble(line, pairs))
        << ::testing::PrintToString(line);
  }
}

}  // namespace
}  // namespace drovik::test
