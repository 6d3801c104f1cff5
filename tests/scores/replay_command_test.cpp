// drovik-scores replay: a recorded run proved, an altered one refused, each with its exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/recorded_game.h"
#include "platform/exit_status.h"
#include "replay/replay_file.h"
#include "support/fake_platform.h"
#include "support/game_fixture.h"
#include "tools/scores/replay_command.h"

namespace drovik::test {
namespace {

// One run recorded on the fake platform, as the game writes it.
std::string RecordedRun() {
  FakePlatform fake;
  fake.tickStepPerRead = 9;
  fake.inputAnswers = {"Tester"};
  // The pointer moves on pump numbers divisible by 29, and its x follows from the number alone, so
  // the posted input is the same each time the test runs. The remainder keeps x from 30 to 419:
  // pump 29 gives 1537 % 390 = 367, so x is 397.
  fake.onPump = [](FakePlatform& p, int n) {
    if (n % 29 == 0) p.Post(PointerMoved{1, 0, static_cast<float>(30 + (n * 53) % 390), 250});
  };
  RecordedGame recorded{fake.platform()};
  recorded.game().Load();
  fake.Post(Painted{});
  fake.Post(MenuChosen{MenuCommand::Start});
  fake.PumpEvents();
  // The replay's file name is not known here, so the file is found by its extension. Without one
  // the test is marked failed and an empty string goes back; an ASSERT could not stand here, since
  // it needs a function that returns void.
  for (const auto& [path, bytes] : fake.files)
    if (path.ends_with(kReplayExtension)) return bytes;
  ADD_FAILURE() << "no replay was written";
  return {};
}

struct Outcome {
  int exit;
  std::string out;
  std::string err;
};

Outcome Replay(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int exit = RunReplayCommand(args, out, err);
  return {exit, out.str(), err.str()};
}

TEST(ReplayCommandTest, ProvesTheRecordedRunAndRefusesAlteredOnes) {
  TempDir dir;
  const std::string bytes = RecordedRun();
  const auto write = [&](const std::string& name, const std::string& content) {
    const std::string path = dir.path() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the path is handed back.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  DecodedReplay decoded = DecodeReplay(bytes);
  ASSERT_TRUE(decoded.replay);
  // Each altered copy differs from the recorded run in one field. With a first tick of 100 the
  // last one becomes 99, which must count as damage, while a false score or name must count as a
  // mismatch.
  ReplayFile boasted = *decoded.replay;
  boasted.finalScore += 1;
  ReplayFile renamed = *decoded.replay;
  renamed.name = "Champion";
  ReplayFile backwards = *decoded.replay;
  backwards.input.ticks.back() = backwards.input.ticks.front() - 1;

  struct Case {
    std::vector<std::string> args;
    ExitStatus exit;
    std::string says;
  };
  const std::string good = write("good.drovik-replay", bytes);
  // The whole table is built before the loop starts, so the files it writes are in place before
  // the first command runs.
  for (const Case& c : std::vector<Case>{
           {{good}, kExitOk, "proved: this input gives this score"},
           {{good, "--json"}, kExitOk, "\"proved\": true"},
           {{write("boast.drovik-replay", EncodeReplay(boasted))}, kExitMismatch, "NOT proved"},
           {{write("renamed.drovik-replay", EncodeReplay(renamed))},
            kExitMismatch,
            "NOT proved: the name box gave \"Tester\", not the claimed \"Champion\""},
           {{write("renamed.drovik-replay", EncodeReplay(renamed)), "--json"},
            kExitMismatch,
            "\"verdict\": \"not-proven\", \"reason\": \"the name box gave"},
           {{write("back.drovik-replay", EncodeReplay(backwards))},
            kExitDamaged,
            "damaged (the clock goes back"},
           {{write("cut.drovik-replay", bytes.substr(0, bytes.size() / 2))},
            kExitDamaged,
            "damaged"},
           {{write("text.drovik-replay", "hello")}, kExitDamaged, "not a Drovik replay"},
           {{dir.path() + "/none.drovik-replay"}, kExitNoInput, "no such file"},
           {{dir.path()}, kExitUnreadable, "cannot be read"},
           {{}, kExitUsage, "needs the FILE"},
           {{good, good}, kExitUsage, "one FILE"},
       }) {
    const Outcome o = Replay(c.args);
    EXPECT_EQ(o.exit, c.exit) << o.out << o.err;
    // The two streams are joined because the table does not say which of them carries the text.
    EXPECT_NE((o.out + o.err).find(c.says), std::string::npos) << o.out << o.err;
  }
  const Outcome json = Replay({good, "--json"});
  EXPECT_NE(json.out.find("\"score\": " + std::to_string(decoded.replay->finalScore)),
            std::string::npos);
  EXPECT_NE(json.out.find("\"name\": \"Tester\""), std::string::npos);
}

}  // namespace
}  // namespace drovik::test
