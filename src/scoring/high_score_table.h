// The five best final scores, each with its stamp and name; rank 1 is the best.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace drovik {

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

  // The rank a score would take: below every entry it does not strictly beat; 0 when it beats
  // none. Nothing changes, so a caller can learn the rank before the entry is complete.
  uint8_t RankFor(int32_t score) const;
  // Places a complete entry, stamp and name included, at the rank its score takes and gives that
  // rank; 0, changing nothing, when it beats no entry.
  uint8_t Insert(const HighScoreEntry& entry);
  void ClearEntry(int rank);
  void Clear();

  friend bool operator==(const HighScoreTable&, const HighScoreTable&) = default;

 private:
  // Moves the entries from `rank` on down by one place; the last one drops out.
  void OpenAt(int rank);

  std::array<HighScoreEntry, kSize> entries_{};
};

}  // namespace drovik
