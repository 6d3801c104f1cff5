// One recorded run: who saw which result, and everything the game took from its platform between
// the recording's start and its end (the game says where a run begins and ends), kept as one
// stream per kind of input and read back in the order the game asks for it. Layout of a
// .drovik-replay file, every integer a variable-length one (seven bits a byte, low first; signed
// ones zigzagged) unless said otherwise:
//
//   "DROVIKRP"  magic, 8 bytes          version  1 byte (kReplayFormatVersion)
//   game version, final score, score code, stamp, name   (texts: length, then UTF-8)
//   game state at Start                 text: the game's own bytes, opaque here
//   the streams' length before coding, then the streams through the range coder (range_encoder.h)
//   to the end of the file. Decoded, the streams are seven sections, each its byte length and
//   its content:
//   ticks       count, first reading, then each reading less the one before it (mod 2^32)
//   events      count; each: pumps since the last event's pump, a tag byte (kind in bits 0-2;
//               for a pointer move: bit 3 buttons and shift follow, bits 4/5 x/y as 4 raw float
//               bytes instead of a whole-pixel step, bit 6 y unchanged), then the kind's fields
//   geometry    count; each: 0 the same as before, or 1 and its eleven fields
//   line height count; each a signed value
//   date/time   count; each a text
//   answers     count; each a text (what the name box gave)
//   texts       count; each: band's first row, band width, count of runs, and per run the
//               pixels skipped, the pixels set times 2 plus 1 when a colour follows (the first
//               run's colour is white unless named, every other's the one before's unless named)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace drovik {

inline constexpr std::string_view kReplayMagic = "DROVIKRP";
inline constexpr uint8_t kReplayFormatVersion = 1;
inline constexpr const char* kReplayExtension = ".drovik-replay";
inline constexpr const char* kReplayFolder = "replays";
// A recorded run is about 12 KB a minute; this bounds what a damaged file can make a reader hold.
inline constexpr size_t kMaxReplayBytes = size_t{64} << 20;
// What decoding may hold in memory, its streams and everything read from them, for each byte of
// the file, over a floor for the smallest ones. A recorded run takes a twentieth of this or less;
// a made-up one that asks for more is damaged, so that no file, however it was crafted, makes a
// reader hold more than a fixed multiple of its own size.
inline constexpr size_t kDecodedBytesPerFileByte = 128;
inline constexpr size_t kDecodedBytesFloor = size_t{1} << 20;

// An event as the game's handlers received it (pointer positions already held in the lane), and
// the count of pumps (PumpEvents and WaitForEvents calls since the recording began) when it was
// delivered.
struct RecordedEvent {
  uint32_t pump = 0;
  WindowEvent event;
};

// What one DrawText call changed: runs over the band of rows from `top`, `width` pixels a row,
// read left to right and top to bottom.
struct PixelRun {
  uint32_t skip = 0;
  uint32_t length = 0;
  Colour colour = 0;
};
struct TextPixels {
  int32_t top = 0;
  int32_t width = 0;
  std::vector<PixelRun> runs;
};

struct ReplayInput {
  std::vector<uint32_t> ticks;
  std::vector<RecordedEvent> events;
  std::vector<WindowGeometry> geometries;
  std::vector<int32_t> lineHeights;
  std::vector<std::string> dateTimes;
  std::vector<std::string> answers;
  std::vector<TextPixels> texts;
};

struct ReplayFile {
  std::string gameVersion;
  // The result as the game tells it: kept and read back here, never looked into.
  int32_t finalScore = 0;
  std::string scoreCode;
  std::string stamp;
  std::string name;
  std::string gameState;
  ReplayInput input;
};

// A pointer coordinate some window could report: finite and within a million pixels. Anything
// else is damage, never handed to the game.
inline bool PlausiblePosition(float v) {
  return v >= -1e6f && v <= 1e6f;
}

std::string EncodeReplay(const ReplayFile& replay);

struct DecodedReplay {
  std::optional<ReplayFile> replay;  // nothing: damaged
  std::string problem;               // what is wrong, for the player
};
DecodedReplay DecodeReplay(std::string_view bytes);

}  // namespace drovik
