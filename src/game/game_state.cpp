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

std::string SaveRunStart(Game& game) {
  ByteWriter out;
  out.Fixed32(game.random().seed());
  out.Unsigned(game.random().draws());
  out.Signed(game.canvas().fieldWidth());
  out.Signed(game.canvas().fieldHeight());
  out.Fixed32(FloatBits(game.run().markX));
  out.Fixed32(FloatBits(game.run().markY));
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) {
    const HighScoreEntry& entry = game.table().at(rank);
    out.Signed(entry.score);
    out.Text(entry.stamp);
    out.Text(entry.name);
  }
  return out.Take();
}

bool RestoreRunStart(Game& game, std::string_view bytes) {
  ByteReader in(bytes);
  const uint32_t seed = in.Fixed32();
  const uint64_t draws = in.Unsigned();
  const int32_t width = in.Signed32();
  const int32_t height = in.Signed32();
  const float markX = BitsFloat(in.Fixed32());
  const float markY = BitsFloat(in.Fixed32());
  HighScoreTable table;
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) {
    HighScoreEntry& entry = table.at(rank);
    entry.score = in.Signed32();
    entry.stamp = in.Text();
    entry.name = in.Text();
  }
  if (in.damaged() || !in.atEnd() || draws > kMaxDraws || !PlausiblePosition(markX) ||
      !PlausiblePosition(markY) || width < 1 || width > kMaxReplayFieldPx || height < 1 ||
      height > kMaxReplayFieldPx)
    return false;
  game.random().Restore(seed, draws);
  game.canvas().CaptureFieldSize(width, height);
  game.run().markX = markX;
  game.run().markY = markY;
  game.table() = table;
  game.SkipTitle();
  return true;
}

}  // namespace drovik
