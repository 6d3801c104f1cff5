// Runs to store: an entry and its replay's bytes, each replay distinct by `n`. The bytes hold a
// NUL and bytes above 0x7f, which a store that kept them as text would lose.
#pragma once

#include <string>

#include "replay/sha256.h"
#include "tools/board/run_store.h"

namespace drovik {

struct TestRun {
  BoardEntry entry;
  std::string replay;
};

inline TestRun MakeRun(int n, int32_t score, std::string name = "RUNNER") {
  TestRun run;
  run.replay = std::string("DRVK\0\xff\x80", 7) + "run " + std::to_string(n) + " " + name;
  run.entry.score = score;
  run.entry.code = "C0DE" + std::to_string(n);
  run.entry.name = std::move(name);
  run.entry.stamp = "2026/12/17 06:" + std::to_string(10 + n % 50);
  run.entry.replaySha256 = HexDigest(Sha256Of(run.replay));
  run.entry.playKey = HexDigest(Sha256Of("play " + std::to_string(n)));
  run.entry.submittedAt = 1'797'000'000 + n;
  return run;
}

// The same play as `run` under another name: other bytes, the same play key.
inline TestRun SamePlayRenamed(const TestRun& run, const std::string& name) {
  TestRun renamed = run;
  renamed.entry.name = name;
  renamed.replay += " renamed " + name;
  renamed.entry.replaySha256 = HexDigest(Sha256Of(renamed.replay));
  return renamed;
}

}  // namespace drovik
