#include "results/game_over.h"

#include <algorithm>

#include "play/run_control.h"
#include "results/score_code.h"
#include "storage/score_file.h"
#include "window/form1.h"
#include "window/num_text.h"

namespace drovik {

namespace {

struct Verdict {
  int32_t above;  // the final score must be strictly greater
  const char* line;
};

constexpr Verdict kVerdicts[] = {
    {10000, "See you again next Drovik3!   Lank:?"},
    {8300, "You overed human!   Lank:?"},
    {7500, "You are Drovik master!   Lank:?"},
    {7000, "You must be god!   Lank:SSS+"},
    {6500, "Great! Greater! Greatest!   Lank:SSS"},
    {6000, "I can't belive!   Lank:SS++"},
    {5500, "Perfect!!   Lank:SS+"},
    {5000, "Perfect!   Lank:SS"},
    {4500, "Year!!   Lank:S++"},
    {4000, "Excellent!   Lank:S+"},
    {3500, "Fantastic!   Lank:S"},
    {3000, "You did it!   Lank:A++"},
    {2600, "Great!   Lank:A+"},
    {2300, "OK!   Lank:A"},
    {2000, "Nice control!   Lank:A-"},
    {1700, "Sharp!   Lank:B+"},
    {1350, "Okey!   Lank:B"},
    {1050, "Welldone!   Lank:B-"},
    {800, "Good!   Lank:C+"},
    {580, "Good!   Lank:C"},
    {380, "keep it!   Lank:C-"},
    {270, "Come on!   Lank:D+"},
    {150, "Be more cool!   Lank:D"},
    {80, "Uncool..   Lank:D-"},
};
constexpr const char* kLowestVerdict = "Too bad!   Lank:D--";

constexpr const char* kRankLines[] = {"High Score !  :  1st", "Lank in !  :  2nd",
                                      "Lank in !  :  3rd", "Lank in !  :  4th",
                                      "Lank in !  :  5th"};

constexpr const char* kNameTitle = "You did it!";
constexpr const char* kUnknownName = "Unknown";
constexpr int16_t kBonus = 2;

}  // namespace

int16_t AddBonus(int16_t score) {
  return static_cast<int16_t>(std::min<int32_t>(int32_t{score} + kBonus, INT16_MAX));
}

std::string_view VerdictLine(int32_t finalScore) {
  for (const Verdict& v : kVerdicts)
    if (finalScore > v.above) return v.line;
  return kLowestVerdict;
}

std::string_view RankLine(int rank) {
  return kRankLines[rank - 1];
}

std::string CleanName(std::string_view typed) {
  std::string name;
  name.reserve(typed.size());
  for (char c : typed)
    if (static_cast<unsigned char>(c) >= 32) name += c;
  return name;
}

void GameOver(Form1& form) {
  RunState& run = form.run;
  Platform& platform = form.platform;
  HighScoreTable& table = form.table;

  EndRun(form);
  run.score = AddBonus(run.score);
  const int16_t finalScore = run.score;
  form.ClearSurface();
  const uint8_t rank = InsertScore(table, finalScore, platform);
  const std::string code = MakeScoreCode(finalScore);

  form.PlotPoint(100, 100, 0);
  form.PrintLine("Score " + NumText(int32_t{finalScore}) + "   ( Best " +
                 NumText(table.topScore[1]) + " )");
  platform.Beep();
  form.PlotPoint(100, 120, 0);
  if (rank != 0) {
    form.PrintLine(RankLine(rank));
    form.PlotPoint(100, 140, 0);
  }
  form.PrintLine(VerdictLine(finalScore));
  form.PlotPoint(100, 160, 0);
  form.PrintLine("Password : " + code);

  if (rank != 0) {
    const std::string prompt = "Entry your name!\rYou're No." + NumText(int32_t{rank}) +
                               "\r\rCurrent score:" + NumText(int32_t{finalScore});
    table.topName[rank] = CleanName(platform.InputBox(prompt, kNameTitle));
    if (table.topName[rank].empty()) table.topName[rank] = kUnknownName;
  }
  SaveScores(platform, table, form.ScoreFilePath());
}

}  // namespace drovik
