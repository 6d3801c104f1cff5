#include "replay/recorded_clock.h"

namespace drovik {

RecordedClock ReadRecordedClock(const std::vector<uint32_t>& ticks) {
  RecordedClock clock;
  for (size_t i = 1; i < ticks.size(); ++i) {
    const uint32_t step = ticks[i] - ticks[i - 1];
    // Half the count's range forward is a wrap; more is the clock read earlier than before.
    if (step > UINT32_MAX / 2) {
      clock.impossible = "the clock goes back between tick readings " + std::to_string(i) +
                         " and " + std::to_string(i + 1);
      return clock;
    }
    clock.playMs += step;
  }
  if (ticks.size() > kReadingsAtNoPlay + kMaxReadingsPerPlayMs * clock.playMs)
    clock.impossible = std::to_string(ticks.size()) + " tick readings in " +
                       std::to_string(clock.playMs) +
                       " ms of play, more than the game's play loop takes";
  return clock;
}

}  // namespace drovik
