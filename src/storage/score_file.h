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
// The check the game's load makes of a score file's content, wherever it comes from: more than
// kMaxScoreFileBytes is damage, as is anything ParseScoreFile refuses.
LoadOutcome CheckScoreFile(std::string_view bytes, HighScoreTable& table);
// What the player is told of a score file the check refused.
const char* RefusedMessage(LoadOutcome outcome);

// Where the score file lives: in the game's data folder; nothing when the system names none.
std::optional<std::string> ScoreFilePath(FileStore& files);

// The score file as one running game sees it. It remembers the bytes it last read or wrote, so
// that a save can tell whether another game has changed the file since.
class ScoreFile {
 public:
  ScoreFile(FileStore& files, Dialogs& dialogs) : files_(files), dialogs_(dialogs) {}

  // Whether there may be a file to load: the start-up reads it only then.
  bool Exists();
  // Fills the table from the file. Damage, a mismatch or a file that cannot be read is told to
  // the player, and the table is left empty.
  void Load(HighScoreTable& table);
  // Writes the table. When another game changed the file since it was loaded or last saved, this
  // run's `entry` (if it ranked) goes into the file's table instead, which becomes `table`, so
  // that nothing another game saved is lost. A file that cannot be read is never replaced.
  // Gives an empty string once the file holds the table, else why it does not; the player has
  // been told already.
  std::string Save(HighScoreTable& table, const std::optional<HighScoreEntry>& entry);

 private:
  FileStore& files_;
  Dialogs& dialogs_;
  std::optional<std::string> known_;  // the file's bytes as this game last read or wrote them
  bool toldNotSaved_ = false;
};

// Why a score file could not be read, for the player.
std::string ReadFailedMessage(const std::string& path, const std::string& why);

}  // namespace drovik
