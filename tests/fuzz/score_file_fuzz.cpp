// Any bytes as the score file: the reader must not crash, must leave either the table read or an
// empty one, must accept again what it saves of a table it accepted, and its fast digit passes
// must end where the literal ones do.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "storage/score_file.h"
#include "support/literal_unscramble.h"

namespace drovik {
namespace {

// A stray control character next to a digit can make a pair on the next save, so only tables
// whose texts have none are bound to come back unchanged.
bool PlainTexts(const HighScoreTable& table) {
  for (int i = 1; i <= HighScoreTable::kSize; ++i)
    for (const std::string* text : {&table.at(i).stamp, &table.at(i).name})
      for (char c : *text)
        if (static_cast<unsigned char>(c) < 32) return false;
  return true;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace
}  // namespace drovik

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drovik;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  HighScoreTable table;
  table.at(3).score = 1;  // something for a failed read to clear
  if (ParseScoreFile(bytes, table) != LoadOutcome::Ok) {
    Require(table == HighScoreTable{});
  } else if (PlainTexts(table)) {
    HighScoreTable again;
    Require(ParseScoreFile(ScoreFileBytes(table), again) == LoadOutcome::Ok);
    Require(again == table);
  }

  // The literal passes are quadratic, so they would cap the whole fuzzer's pace; short lines are
  // where the orders of the passes differ, and a few pairs already show any difference.
  if (size <= 64) {
    static const std::array<std::string, 10> pairs = test::DigitPairs();
    Require(UnscrambleDigits(bytes) == test::LiteralUnscramble(std::string(bytes), pairs));
  }
  return 0;
}
