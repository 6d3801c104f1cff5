// The score file: one scrambled line holding the five entries and a check value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "scoring/high_score_table.h"

namespace drovik {

inline constexpr const char* kScoreFileName = "drovik21.ini";
inline constexpr const char* kDamageMessage = "Drovikのスコアデータが壊れていました";
inline constexpr const char* kMismatchMessage = "Drovikのスコアファイルが異常です";
inline constexpr const char* kSaveFailedMessage = "Drovik could not save the scores.";
// A longer file is reported as damaged without being read. A table saved by the game is a few
// hundred bytes; this only bounds what an altered file can make the game hold in memory.
inline constexpr size_t kMaxScoreFileBytes = size_t{1} << 20;

enum class LoadOutcome { Ok, Damaged, Mismatch };

// Every ASCII digit becomes its two-character pair, and back.
std::string ScrambleDigits(std::string_view plain);
std::string UnscrambleDigits(std::string_view stored);

// The file's whole content for a table: the stored line and CR LF.
std::string ScoreFileBytes(const HighScoreTable& table);
// The number at the start of `text` (blanks, a sign, digits, a fraction, an exponent "E"), less
// `minus`, rounded to the nearest whole number, an exact half to the even one; 0 when the text
// does not start with a number; nothing when it is 10^12 or more in size, far outside any 32-bit
// value.
std::optional<int64_t> LeadingNumber(std::string_view text, int64_t minus = 0);

// Reads a file's content into `table`. On any failure the table holds five cleared entries.
LoadOutcome ParseScoreFile(std::string_view bytes, HighScoreTable& table);

// Where the score file lives: in the game's data folder; nothing when the system names none.
std::optional<std::string> ScoreFilePath(FileStore& files);

// Fills the table from the file at `path`; on damage or mismatch tells the player and clears it.
void LoadScores(FileStore& files, Dialogs& dialogs, HighScoreTable& table, const std::string& path);
// Replaces the score file with the table; tells the player when that is not possible.
void SaveScores(FileStore& files, Dialogs& dialogs, const HighScoreTable& table);

}  // namespace drovik
