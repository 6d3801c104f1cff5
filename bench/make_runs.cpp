// Replays for the ranking's load and fault tests: COUNT runs that prove, each a different play,
// and beside each a file the ranking must refuse.
//
//   drovik_make_runs COUNT FOLDER [FIRST_SEED [PLAY_SECONDS]]
//
// Writes FOLDER/good-N.drovik-replay (a bot's run, proven here first) and
// FOLDER/bad-N.drovik-replay (the same run with its final score raised by one in the file).
// The wandering bot's runs are short, so a proof of one costs little beside its request. Given
// PLAY_SECONDS, the lane bot plays instead, which lasts: each run is ended after that much play
// unless a hit ends it first, for a proof that costs what a run of that length does.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bot_player.h"
#include "bench/bot_run.h"
#include "bench/virtual_time_platform.h"
#include "game/proof.h"
#include "game/recorded_game.h"
#include "replay/replay_file.h"

namespace {

bool Number(const char* text, unsigned& value) {
  const std::string s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc{} && end == s.data() + s.size();
}

std::string LaneBotRun(uint32_t seed, const std::string& name, unsigned seconds) {
  const drovik::bench::VirtualTiming timing;
  drovik::bench::VirtualTimePlatform platform(seed, timing);
  platform.seed = seed;
  platform.inputAnswers = {name};
  drovik::RecordedGame recorded(platform.platform());
  drovik::bench::BotPlayer player(platform, recorded, timing, seed);
  player.PlayRun(uint64_t{seconds} * 1'000'000);
  return player.KeptReplay();
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) std::fprintf(stderr, "drovik_make_runs: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned count = 0;
  unsigned seed = 1;
  unsigned playSeconds = 0;
  if (argc < 3 || argc > 5 || !Number(argv[1], count) || (argc >= 4 && !Number(argv[3], seed)) ||
      (argc == 5 && (!Number(argv[4], playSeconds) || playSeconds == 0))) {
    std::fprintf(stderr, "usage: drovik_make_runs COUNT FOLDER [FIRST_SEED [PLAY_SECONDS]]\n");
    return 64;
  }
  const std::string folder = argv[2];
  std::error_code madeFolder;
  std::filesystem::create_directories(folder, madeFolder);
  unsigned made = 0;
  // A bot's run that the proof refuses would say the recorder or the proof is wrong: give up on
  // a few, not on many.
  for (unsigned tries = 0; made < count && tries < 2 * count + 10; ++tries, ++seed) {
    const std::string name = "Bot " + std::to_string(seed);
    const std::string good = playSeconds != 0 ? LaneBotRun(seed, name, playSeconds)
                                              : drovik::bench::RecordBotRun(seed, name, 20);
    const drovik::Proof proof = drovik::ProveReplay(good);
    if (!proof.proven()) {
      std::fprintf(stderr, "drovik_make_runs: seed %u: not proven: %s\n", seed,
                   proof.reason.c_str());
      continue;
    }
    drovik::ReplayFile boasted = *proof.claimed;
    boasted.finalScore += 1;
    ++made;
    // Nothing written is nothing made: the tests that read the folder would find it empty.
    if (!Write(folder + "/good-" + std::to_string(made) + drovik::kReplayExtension, good) ||
        !Write(folder + "/bad-" + std::to_string(made) + drovik::kReplayExtension,
               drovik::EncodeReplay(boasted))) {
      return 1;
    }
  }
  std::printf("%u proven runs and as many refused ones in %s\n", made, folder.c_str());
  return made == count ? 0 : 1;
}
