// The five best final scores, each with its stamp and name; rank 1 is the best.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace drovik {

class Clock;

struct HighScoreEntry {
  int32_t score = 0;  // 0: an empty entry
  std::string stamp;  // local date and time at which the score entered the table
  std::string name;
  friend bool operator==(const HighScoreEntry&, const HighScoreEntry&) = default;
};

class HighScoreTable {
 public:
  static constexpr int kSize = 5;

  // Entries by rank, 1 to kSize.
  HighScoreEntry& at(int rank) { return entries_.at(static_cast<size_t>(rank - 1)); }
  const HighScoreEntry& at(int rank) const { return entries_.at(static_cast<size_t>(rank - 1)); }
  int32_t best() const { return entries_[0].score; }

  // Places `finalScore` below every entry it does not strictly beat and gives its rank, 0 when
  // it beats none. The new entry's stamp comes from the clock; its name is the caller's to set.
  uint8_t InsertScore(int16_t finalScore, Clock& clock);
  // The same for a whole entry, stamp and name included.
  uint8_t Insert(const HighScoreEntry& entry);
  void ClearEntry(int rank);
  void Clear();

  friend bool operator==(const HighScoreTable&, const HighScoreTable&) = default;

 private:
  // The rank a score takes, 0 when it beats no entry.
  int RankFor(int32_t score) const;
  // Moves the entries from `rank` on down by one place; the last one drops out.
  void OpenAt(int rank);

  std::array<HighScoreEntry, kSize> entries_{};
};

}  // namespace drovik
