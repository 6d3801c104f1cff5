// Replays for the ranking's load and fault tests: COUNT runs that prove, each a different play,
// and beside each a file the ranking must refuse.
//
//   drovik_make_runs COUNT FOLDER [FIRST_SEED]
//
// Writes FOLDER/good-N.drovik-replay (a bot's run, proven here first) and
// FOLDER/bad-N.drovik-replay (the same run with its final score raised by one in the file).
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bot_run.h"
#include "game/proof.h"
#include "replay/replay_file.h"

namespace {

bool Number(const char* text, unsigned& value) {
  const std::string s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc{} && end == s.data() + s.size();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned count = 0;
  unsigned seed = 1;
  if (argc < 3 || argc > 4 || !Number(argv[1], count) || (argc == 4 && !Number(argv[3], seed))) {
    std::fprintf(stderr, "usage: drovik_make_runs COUNT FOLDER [FIRST_SEED]\n");
    return 64;
  }
  const std::string folder = argv[2];
  unsigned made = 0;
  // A bot's run that the proof refuses would say the recorder or the proof is wrong: give up on
  // a few, not on many.
  for (unsigned tries = 0; made < count && tries < 2 * count + 10; ++tries, ++seed) {
    const std::string good = drovik::bench::RecordBotRun(seed, "Bot " + std::to_string(seed), 20);
    const drovik::Proof proof = drovik::ProveReplay(good);
    if (!proof.proven()) {
      std::fprintf(stderr, "drovik_make_runs: seed %u: not proven: %s\n", seed,
                   proof.reason.c_str());
      continue;
    }
    drovik::ReplayFile boasted = *proof.claimed;
    boasted.finalScore += 1;
    ++made;
    Write(folder + "/good-" + std::to_string(made) + drovik::kReplayExtension, good);
    Write(folder + "/bad-" + std::to_string(made) + drovik::kReplayExtension,
          drovik::EncodeReplay(boasted));
  }
  std::printf("%u proven runs and as many refused ones in %s\n", made, folder.c_str());
  return made == count ? 0 : 1;
}
