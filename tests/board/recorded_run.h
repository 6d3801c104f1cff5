// Runs recorded on the fake platform as the game writes them, for the ranking's tests: `path`
// changes where the pointer goes (and so the play and its score), `name` what the name box gives
// and `now` the clock's date at game over, neither of which changes the play.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/recorded_game.h"
#include "replay/replay_file.h"
#include "support/fake_platform.h"

namespace drovik::test {

struct RunScript {
  int path = 0;
  std::string name = "Tester";
  std::string now = "2026/12/16 15:00:00";
};

inline std::string RecordedRun(const RunScript& script = {}) {
  FakePlatform fake;
  fake.tickStepPerRead = 9;
  fake.now = script.now;
  fake.inputAnswers = {script.name};
  fake.onPump = [path = script.path](FakePlatform& p, int n) {
    if (n % 29 == 0)
      p.Post(PointerMoved{1, 0, static_cast<float>(30 + (n * (53 + 2 * path)) % 390), 250});
  };
  RecordedGame recorded{fake.platform()};
  recorded.game().Load();
  fake.Post(Painted{});
  fake.Post(MenuChosen{MenuCommand::Start});
  fake.PumpEvents();
  for (const auto& [file, bytes] : fake.files)
    if (file.ends_with(kReplayExtension)) return bytes;
  ADD_FAILURE() << "no replay was written";
  return {};
}

// The recorded run with its file edited: the claim changed, the play left as it was.
template <typename Edit>
std::string EditedRun(const std::string& bytes, Edit edit) {
  DecodedReplay decoded = DecodeReplay(bytes);
  EXPECT_TRUE(decoded.replay) << decoded.problem;
  if (!decoded.replay) return {};
  edit(*decoded.replay);
  return EncodeReplay(*decoded.replay);
}

}  // namespace drovik::test
