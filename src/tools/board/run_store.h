// Where the ranking keeps its proven runs: an embedded SQLite file by default, PostgreSQL when a
// community outgrows one machine. The store alone decides what is new: a replay's bytes and a
// run's play are each stored at most once, however many servers submit at the same moment.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace drovik {

struct BoardEntry {
  int64_t id = 0;
  int32_t score = 0;
  std::string code;
  std::string name;
  std::string stamp;         // as the game's clock read it at game over
  std::string replaySha256;  // hex, of the stored bytes
  std::string playKey;       // hex, the run's identity (game/proof.h)
  int64_t submittedAt = 0;   // seconds since 1970, UTC
  int64_t rank = 0;          // on the board: 1 is the best; filled in when read
};

// The database cannot be reached or refused the work: the request may be tried again.
struct StoreUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RunStore {
 public:
  virtual ~RunStore() = default;

  enum class Outcome {
    Added,       // a new entry
    SameReplay,  // these bytes were already there: `entry` is theirs
    SamePlay,    // the same run under another name or stamp: `entry` is the one it copies
  };
  struct AddResult {
    Outcome outcome = Outcome::Added;
    BoardEntry entry;
  };
  // Stores the entry with its replay's bytes, whole or not at all.
  virtual AddResult Add(const BoardEntry& entry, std::string_view replay) = 0;
  virtual std::optional<BoardEntry> Find(int64_t id) = 0;
  virtual std::optional<std::string> ReplayBytes(int64_t id) = 0;
  // Best first: higher score, then the earlier submission.
  virtual std::vector<BoardEntry> Ranking(int64_t limit, int64_t offset) = 0;
  virtual int64_t Count() = 0;
};

// "sqlite:PATH" or a "postgresql://…" URL; throws StoreUnavailable when it cannot be opened, and
// std::invalid_argument for anything else.
std::unique_ptr<RunStore> OpenRunStore(const std::string& where);

}  // namespace drovik
