// Any bytes as a replay: the reader must not crash and must read again what it writes of a replay
// it accepted; an accepted replay must play to some end on the game's own code without crashing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/replay_run.h"
#include "replay/replay_file.h"
#include "replay/replay_platform.h"

namespace drovik {
namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace
}  // namespace drovik

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drovik;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const DecodedReplay decoded = DecodeReplay(bytes);
  if (!decoded.replay) {
    Require(!decoded.problem.empty());
    return 0;
  }
  // A repeated geometry may be stored whole or as "the same": one round makes it canonical.
  const std::string written = EncodeReplay(*decoded.replay);
  const DecodedReplay again = DecodeReplay(written);
  // Coded anew, a made-up stream may come out tighter than any run's, which the reader refuses
  // unread; nothing else may keep it from reading what it wrote.
  Require(again.replay.has_value() || again.problem == kClaimsMoreThanItHolds);
  Require(!again.replay || EncodeReplay(*again.replay) == written);
  if (PlayableField(decoded.replay->input)) {
    ReplayPlatform player(decoded.replay->input);
    const ReplayedRun run = PlayRecordedRun(*decoded.replay, player);
    Require(run.status != ReplayedRun::Status::Finished || run.scoreCode.size() > 0);
  }
  return 0;
}
