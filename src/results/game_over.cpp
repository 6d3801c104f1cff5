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
  return static_cast<int16_t>(std::min<int32_t>(int32_t{score} + kBonus, INT16_MAX));
}

std::string CleanName(std::string_view typed) {
  std::string name;
  name.reserve(typed.size());
  for (char c : typed)
    if (static_cast<unsigned char>(c) >= 32) name += c;
  return name;
}

void GameOver(const Platform& platform, Canvas& canvas, Play& play, HighScoreTable& table,
              ScoreFile& scoreFile) {
  RunState& run = play.run();

  play.EndRun();
  run.score = AddBonus(run.score);
  const int16_t finalScore = run.score;
  canvas.ClearSurface();
  const uint8_t rank = table.InsertScore(finalScore, platform.clock);
  const std::string code = MakeScoreCode(finalScore);

  canvas.PlotPoint(100, 100, kBlack);
  canvas.PrintLine("Score " + NumText(int32_t{finalScore}) + "   ( Best " + NumText(table.best()) +
                   " )");
  platform.dialogs.Beep();
  canvas.PlotPoint(100, 120, kBlack);
  if (rank != 0) {
    canvas.PrintLine(RankLine(rank));
    canvas.PlotPoint(100, 140, kBlack);
  }
  canvas.PrintLine(VerdictLine(finalScore));
  canvas.PlotPoint(100, 160, kBlack);
  canvas.PrintLine("Password : " + code);

  if (rank != 0) {
    const std::string prompt = "Entry your name!\rYou're No." + NumText(int32_t{rank}) +
                               "\r\rCurrent score:" + NumText(int32_t{finalScore});
    std::string& name = table.at(rank).name;
    name = CleanName(platform.dialogs.InputBox(prompt, kNameTitle));
    if (name.empty()) name = kUnknownName;
  }
  std::optional<HighScoreEntry> entry;
  if (rank != 0) entry = table.at(rank);
  scoreFile.Save(table, entry);
}

}  // namespace drovik
