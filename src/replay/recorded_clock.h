// What a recording's tick readings say of its run's time, read before anything is played: a
// clock that goes back, or more readings than the play loop takes in the time they span, is not
// what a game could have read, and a made-up count would only buy the prover's time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace drovik {

// The play loop reads the clock once each time it wakes and once more when a step is due; a
// backend wakes it when an event arrives or when the step is due, and the window systems deliver
// pointer moves at most about once a millisecond. A run in the window reads it about once every
// five milliseconds; this allows several times the most any backend can wake the loop.
inline constexpr uint64_t kMaxReadingsPerPlayMs = 16;
// Readings allowed on top of those, so that a run the clock hardly moved in (the Start command
// and a hit at once) is never refused.
inline constexpr uint64_t kReadingsAtNoPlay = 1024;

struct RecordedClock {
  // The play time from the first reading to the last, each step between two readings as the
  // file keeps it (mod 2^32, so a run may go across the count's wrap).
  uint64_t playMs = 0;
  // Why the readings are not ones a game could have taken; empty when they are.
  std::string impossible;
};

RecordedClock ReadRecordedClock(const std::vector<uint32_t>& ticks);

}  // namespace drovik
