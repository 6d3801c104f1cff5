/*
 * Turns the state a run starts from into bytes and back. SaveRunStart writes a snapshot of the
 * game field by field, with no tags between them, so ReadRunStart has to read the same fields in
 * the same order. RestoreRunStart hands the game a state only after ReadRunStart has accepted it
 * whole.
 */
#include "game/game_state.h"

#include "replay/byte_reader.h"
#include "replay/byte_writer.h"
#include "replay/float_bits.h"
#include "replay/replay_file.h"
#include "replay/replay_platform.h"

namespace drovik {

namespace {

// Restoring a position replays the sequence up to it: far more values than a day of play draws
// is damage, not a run.
constexpr uint64_t kMaxDraws = uint64_t{1} << 26;

}  // namespace

std::string SaveRunStart(const Game& game) {
  const RunStart start = game.SnapshotRunStart();
  ByteWriter out;
  out.Fixed32(start.seed);
  out.Unsigned(start.draws);
  out.Signed(start.fieldWidth);
  out.Signed(start.fieldHeight);
  // Written as the float's bits, so that a replay starts from the very same position, with no
  // rounding.
  out.Fixed32(FloatBits(start.markX));
  out.Fixed32(FloatBits(start.markY));
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) {
    const HighScoreEntry& entry = start.table.at(rank);
    out.Signed(entry.score);
    out.Text(entry.stamp);
    out.Text(entry.name);
  }
  return out.Take();
}

std::optional<RunStart> ReadRunStart(std::string_view bytes) {
  ByteReader in(bytes);
  RunStart start;
  start.seed = in.Fixed32();
  start.draws = in.Unsigned();
  start.fieldWidth = in.Signed32();
  start.fieldHeight = in.Signed32();
  start.markX = BitsFloat(in.Fixed32());
  start.markY = BitsFloat(in.Fixed32());
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) {
    HighScoreEntry entry;
    entry.score = in.Signed32();
    entry.stamp = in.Text();
    entry.name = in.Text();
    start.table.at(rank) = entry;
  }
  // Checked once, after the last read, so that bytes left over refuse the state too. The limits
  // themselves pass: 67108864 draws are accepted, one more is not.
  if (in.damaged() || !in.atEnd() || start.draws > kMaxDraws || !PlausiblePosition(start.markX) ||
      !PlausiblePosition(start.markY) || start.fieldWidth < 1 ||
      start.fieldWidth > kMaxReplayFieldPx || start.fieldHeight < 1 ||
      start.fieldHeight > kMaxReplayFieldPx)
    return std::nullopt;
  return start;
}

bool RestoreRunStart(Game& game, std::string_view bytes) {
  const std::optional<RunStart> start = ReadRunStart(bytes);
  if (!start) return false;
  game.RestoreRunStart(*start);
  return true;
}

}  // namespace drovik
