/*
 * Settles a finished run in a fixed order: the score gets its bonus, is ranked, drawn on the
 * canvas, and only then named, inserted and saved. Rank and best are read before Insert changes
 * the table, so the screen compares the run with the scores that stood before it. An unranked run
 * skips the stamp, the prompt and the insertion, but the table is still saved.
 */
#include "results/game_over.h"

#include <algorithm>

#include "scoring/grades.h"
#include "scoring/score_code.h"
#include "storage/score_file.h"
#include "text/num_text.h"

namespace drovik {

namespace {

constexpr const char* kNameTitle = "You did it!";
constexpr const char* kUnknownName = "Unknown";
constexpr int16_t kBonus = 2;

}  // namespace

int16_t AddBonus(int16_t score) {
  // Added in 32 bits, so the sum can pass the limit before it is capped: 32766 + 2 gives 32768,
  // held at 32767.
  return static_cast<int16_t>(std::min<int32_t>(int32_t{score} + kBonus, INT16_MAX));
}

std::string CleanName(std::string_view typed) {
  std::string name;
  name.reserve(typed.size());
  // Without the cast, a signed char would make the bytes of a non-ASCII UTF-8 name negative and
  // drop them as control characters.
  for (char c : typed)
    if (static_cast<unsigned char>(c) >= 32) name += c;
  return name;
}

GameOverResult GameOver(const Platform& platform, Canvas& canvas, Play& play, HighScoreTable& table,
                        ScoreFile& scoreFile) {
  play.EndRun();
  GameOverResult result;
  result.finalScore = AddBonus(play.run().score);
  play.KeepFinalScore(result.finalScore);
  const int16_t finalScore = result.finalScore;
  canvas.ClearSurface();
  // The rank is known before the entry is complete; the entry enters the table once it has its
  // name, so the table never holds a half-made one.
  result.rank = table.RankFor(finalScore);
  const uint8_t rank = result.rank;
  HighScoreEntry entry;
  if (rank != 0) {
    entry.score = finalScore;
    entry.stamp = platform.clock.LocalDateTimeText();
  }
  result.scoreCode = MakeScoreCode(finalScore);
  // A score that takes rank 1 is its own best.
  const int32_t best = rank == 1 ? int32_t{finalScore} : table.best();

  canvas.PlotPoint(100, 100, kBlack);
  canvas.PrintLine("Score " + NumText(int32_t{finalScore}) + "   ( Best " + NumText(best) + " )");
  platform.dialogs.Beep();
  canvas.PlotPoint(100, 120, kBlack);
  if (rank != 0) {
    canvas.PrintLine(RankLine(rank));
    canvas.PlotPoint(100, 140, kBlack);
  }
  canvas.PrintLine(VerdictLine(finalScore));
  canvas.PlotPoint(100, 160, kBlack);
  canvas.PrintLine("Password : " + result.scoreCode);

  if (rank != 0) {
    const std::string prompt = "Entry your name!\rYou're No." + NumText(int32_t{rank}) +
                               "\r\rCurrent score:" + NumText(int32_t{finalScore});
    entry.name = CleanName(platform.dialogs.InputBox(prompt, kNameTitle));
    // Tested after cleaning, so a name of nothing but control characters also becomes the
    // placeholder.
    if (entry.name.empty()) entry.name = kUnknownName;
    table.Insert(entry);
    result.entry = entry;
  }
  result.whyNotSaved = scoreFile.Save(table, result.entry);
  result.saved = result.whyNotSaved.empty();
  return result;
}

}  // namespace drovik
