// Replays: a run recorded at the platform seam plays again on the in-memory platform to the same
// score and the same pixels; damaged files are refused and altered ones prove nothing; the
// replays folder keeps the table's runs and the newest ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/recorded_game.h"
#include "game/replay_run.h"
#include "replay/range_decoder.h"
#include "replay/range_encoder.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "replay/replay_platform.h"
#include "support/fake_platform.h"
#include "support/qt_recorded_run.h"

namespace drovik::test {
namespace {

std::vector<uint32_t> Pixels(const Surface& s) {
  std::vector<uint32_t> all;
  for (int32_t y = 0; y < s.height; ++y)
    all.insert(all.end(), s.Address(0, y), s.Address(0, y) + s.width);
  return all;
}

class ReplayTest : public ::testing::Test {
 protected:
  ReplayTest() {
    fake.tickStepPerRead = 9;
    fake.inputAnswers = {"Tester", "Second"};
    // The player sweeps the lane; the queue holds every position on the lane's row.
    fake.onPump = [this](FakePlatform& p, int n) {
      if (sweeping && n % 23 == 0)
        p.Post(PointerMoved{1, 0, static_cast<float>(40 + (n * 37) % 380), 250});
    };
    recorded.game().Load();
    fake.Post(Painted{});
    fake.PumpEvents();
  }
  void PlayOneRun() {
    fake.Post(MenuChosen{MenuCommand::Start});
    fake.PumpEvents();
  }
  std::vector<std::string> ReplayPaths() const {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : fake.files)
      if (path.rfind("/data/replays/", 0) == 0) paths.push_back(path);
    return paths;
  }
  ReplayFile Decoded(const std::string& path) const {
    DecodedReplay decoded = DecodeReplay(fake.files.at(path));
    EXPECT_TRUE(decoded.replay) << decoded.problem;
    return decoded.replay ? *decoded.replay : ReplayFile{};
  }
  // Plays `replay` again and checks it ends as the recorded game did, pixel for pixel.
  void ExpectReplaysAsRecorded(const ReplayFile& replay) {
    ReplayPlatform player(replay.input);
    const ReplayedRun again = PlayRecordedRun(replay, player);
    EXPECT_EQ(again.status, ReplayedRun::Status::Finished);
    EXPECT_TRUE(again.Proves(replay));
    EXPECT_TRUE(again.allInputUsed);
    EXPECT_EQ(Pixels(player.VisibleSurface()), Pixels(fake.VisibleSurface()));
    EXPECT_EQ(Pixels(player.PersistentSurface()), Pixels(fake.PersistentSurface()));
  }

  bool sweeping = true;
  FakePlatform fake;
  RecordedGame recorded{fake.platform()};
};

TEST_F(ReplayTest, EachRunOfASessionReplaysToItsScoreAndItsLastPixels) {
  PlayOneRun();
  ASSERT_EQ(ReplayPaths().size(), 1u);
  const ReplayFile first = Decoded(ReplayPaths()[0]);
  EXPECT_EQ(first.finalScore, recorded.game().run().score);
  EXPECT_GT(first.finalScore, 20);  // a real run, not one hit at once
  EXPECT_EQ(first.name, "Tester");
  EXPECT_EQ(first.stamp, fake.now);
  EXPECT_EQ(first.gameVersion, "2.00");  // what every build of these rules must write
  ExpectReplaysAsRecorded(first);

  // The second run starts mid-sequence, from a filled table and the mark where the first left it.
  PlayOneRun();
  ASSERT_EQ(ReplayPaths().size(), 2u);
  const ReplayFile second = Decoded(ReplayPaths()[1]);
  EXPECT_NE(second.gameState, first.gameState);
  ExpectReplaysAsRecorded(second);
  EXPECT_TRUE(recorded.replayProblem().empty());
}

TEST_F(ReplayTest, EscapeDuringARunKeepsItsReplayAndAFrameCloseDoesNot) {
  fake.onPump = [](FakePlatform& p, int n) {
    if (n == 400) p.Post(KeyPressed{27, 0});
  };
  EXPECT_THROW(PlayOneRun(), ProgramEnd);
  ASSERT_EQ(ReplayPaths().size(), 1u);
  ExpectReplaysAsRecorded(Decoded(ReplayPaths()[0]));

  FakePlatform other;
  RecordedGame closed{other.platform()};
  closed.game().Load();
  other.onPump = [](FakePlatform& p, int n) {
    if (n == 400) p.Post(CloseAsked{});
  };
  other.Post(MenuChosen{MenuCommand::Start});
  EXPECT_THROW(other.PumpEvents(), ProgramEnd);
  EXPECT_EQ(std::count_if(
                other.files.begin(), other.files.end(),
                [](const auto& file) { return file.first.find("replays") != std::string::npos; }),
            0);
}

// Bytes of a recording changed in turn, all of its head and then evenly over its streams: the
// file is refused as damaged, or plays to some end; it never crashes, and a changed result is
// never taken for the recorded one.
TEST_F(ReplayTest, AChangedByteIsDamageOrAnotherRunNeverACrash) {
  PlayOneRun();
  const std::string pristine = fake.files.at(ReplayPaths()[0]);
  std::vector<size_t> positions;
  constexpr size_t kHead = 160, kSpread = 200;
  for (size_t at = 0; at < pristine.size(); at += at < kHead ? 1 : pristine.size() / kSpread + 1)
    positions.push_back(at);
  int damaged = 0, differ = 0, same = 0;
  for (size_t at : positions) {
    std::string changed = pristine;
    changed[at] = static_cast<char>(changed[at] ^ 0x5A);
    const DecodedReplay decoded = DecodeReplay(changed);
    if (!decoded.replay) {
      EXPECT_FALSE(decoded.problem.empty());
      ++damaged;
      continue;
    }
    if (!PlayableField(decoded.replay->input)) {
      ++damaged;
      continue;
    }
    ReplayPlatform player(decoded.replay->input);
    const ReplayedRun again = PlayRecordedRun(*decoded.replay, player);
    if (again.Proves(*decoded.replay)) {
      ++same;
    } else {
      ++differ;
    }
  }
  EXPECT_GT(damaged, 0);
  EXPECT_GT(differ, 0);
  RecordProperty("same", same);
}

TEST_F(ReplayTest, AnAlteredScoreOrAShortenedRunProvesNothing) {
  PlayOneRun();
  ReplayFile replay = Decoded(ReplayPaths()[0]);
  {
    ReplayFile boasted = replay;
    boasted.finalScore += 100;
    ReplayPlatform player(boasted.input);
    EXPECT_FALSE(PlayRecordedRun(boasted, player).Proves(boasted));
  }
  {
    ReplayFile shortened = replay;
    shortened.input.ticks.resize(shortened.input.ticks.size() / 2);
    ReplayPlatform player(shortened.input);
    EXPECT_EQ(PlayRecordedRun(shortened, player).status, ReplayedRun::Status::RanOut);
  }
  {
    ReplayFile noState = replay;
    noState.gameState.pop_back();
    ReplayPlatform player(noState.input);
    EXPECT_EQ(PlayRecordedRun(noState, player).status, ReplayedRun::Status::Damaged);
  }
  const std::string bytes = EncodeReplay(replay);
  for (size_t length : {size_t{0}, size_t{5}, size_t{9}, bytes.size() / 2, bytes.size() - 1})
    EXPECT_FALSE(DecodeReplay(bytes.substr(0, length)).replay) << length;
  EXPECT_FALSE(DecodeReplay(bytes + '\0').replay);
}

// Recorded by the Qt build in a real window; proved here by whichever build runs the tests.
TEST(RecordedRunTest, ARunFromTheWindowProvesItsScoreOnThisBuild) {
  const DecodedReplay decoded = DecodeReplay(QtRecordedRun());
  ASSERT_TRUE(decoded.replay) << decoded.problem;
  ASSERT_TRUE(PlayableField(decoded.replay->input));
  ReplayPlatform player(decoded.replay->input);
  const ReplayedRun again = PlayRecordedRun(*decoded.replay, player);
  EXPECT_EQ(again.status, ReplayedRun::Status::Finished);
  EXPECT_TRUE(again.Proves(*decoded.replay))
      << again.finalScore << " replayed, " << decoded.replay->finalScore << " recorded";
  EXPECT_TRUE(again.allInputUsed);
}

TEST(ReplayFileTest, EveryEventKindAndOddPositionSurvivesTheRoundTrip) {
  ReplayFile replay;
  replay.gameVersion = "2.00";
  replay.finalScore = 1234;
  replay.scoreCode = " 1234#ABCD";
  replay.stamp = "2026/12/16 15:00:00";
  replay.name = "名前";
  replay.gameState = std::string("\0\1\2", 3);
  WindowGeometry g;
  g.clientLeft = 252;
  g.clientTop = 226;
  g.clientWidth = 450;
  g.clientHeight = 300;
  g.screenWidth = 1024;
  g.screenHeight = 768;
  WindowGeometry moved = g;
  moved.clientLeft = -1917;
  moved.aboveClient = 25;
  moved.state = WindowState::Maximized;
  replay.input.geometries = {g, g, moved, moved, g};
  replay.input.ticks = {4294967290u, 4294967295u, 3u, 40u, 40u, 1u};
  replay.input.events = {
      {0, PointerMoved{1, 0, 10, 250}},
      {0, PointerMoved{1, 0, 5, 250}},
      {3, PointerMoved{0, 4, 10.5f, 250}},
      {3, PointerMoved{0, 4, 11, -2.5e5f}},
      {9, PointerMoved{1, 0, 1e6f, 250}},
      {9, KeyPressed{27, 1}},
      {10, MenuChosen{MenuCommand::Version}},
      {70000, Painted{}},
      {70000, CloseAsked{}},
  };
  replay.input.lineHeights = {16, -2};
  replay.input.dateTimes = {"2026/12/16 15:00:00"};
  replay.input.answers = {"", "Tester"};
  replay.input.texts = {{280, 450, {{12, 3, 0xFFFFFF}, {0, 2, 0x808080}}}, {0, 450, {}}};

  const DecodedReplay decoded = DecodeReplay(EncodeReplay(replay));
  ASSERT_TRUE(decoded.replay) << decoded.problem;
  const ReplayFile& back = *decoded.replay;
  EXPECT_EQ(back.finalScore, 1234);
  EXPECT_EQ(back.name, replay.name);
  EXPECT_EQ(back.gameState, replay.gameState);
  EXPECT_EQ(back.input.ticks, replay.input.ticks);
  ASSERT_EQ(back.input.events.size(), replay.input.events.size());
  for (size_t i = 0; i < back.input.events.size(); ++i) {
    EXPECT_EQ(back.input.events[i].pump, replay.input.events[i].pump) << i;
    EXPECT_EQ(back.input.events[i].event.index(), replay.input.events[i].event.index()) << i;
    if (const auto* m = std::get_if<PointerMoved>(&replay.input.events[i].event)) {
      const auto& b = std::get<PointerMoved>(back.input.events[i].event);
      EXPECT_EQ(std::memcmp(&b, m, sizeof b), 0) << i;
    }
  }
  ASSERT_EQ(back.input.geometries.size(), 5u);
  // What the window system shows above the client comes back as measured, and a window that
  // showed nothing there comes back with the classic caption and menu bar it stood for: the
  // lane is the same either way.
  EXPECT_EQ(back.input.geometries[2], moved);
  EXPECT_EQ(back.input.geometries[3].state, WindowState::Maximized);
  WindowGeometry classic = g;
  classic.aboveClient = 40;
  EXPECT_EQ(back.input.geometries[4], classic);
  EXPECT_EQ(back.input.lineHeights, replay.input.lineHeights);
  EXPECT_EQ(back.input.answers, replay.input.answers);
  ASSERT_EQ(back.input.texts.size(), 2u);
  EXPECT_EQ(back.input.texts[0].runs[1].colour, 0x808080u);

  EXPECT_FALSE(DecodeReplay("DROVIKRQ").replay);
  // No window reports such a position: the game is never handed one.
  for (float far : {1.5e6f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
    ReplayFile wild = replay;
    wild.input.events = {{0, PointerMoved{1, 0, far, 250}}};
    EXPECT_FALSE(DecodeReplay(EncodeReplay(wild)).replay) << far;
  }
  std::string newer = EncodeReplay(replay);
  newer[kReplayMagic.size()] = kReplayFormatVersion + 1;
  EXPECT_NE(DecodeReplay(newer).problem.find("format version"), std::string::npos);
}

TEST(RangeCoderTest, GivesBackEveryByteAndRefusesACutOrLengthenedStream) {
  std::string mixed;
  for (int i = 0; i < 5000; ++i) mixed += static_cast<char>(i % 7 == 0 ? i * 31 : 36 + i % 3);
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  for (const std::string& bytes :
       {std::string(), std::string(1, '\0'), std::string(4000, 'A'), mixed, noise}) {
    const std::string coded = RangeEncoder::Encode(bytes);
    EXPECT_EQ(RangeDecoder::Decode(coded, bytes.size()), bytes) << bytes.size();
    EXPECT_FALSE(RangeDecoder::Decode(coded.substr(0, coded.size() - 1), bytes.size()));
    EXPECT_FALSE(RangeDecoder::Decode(coded + 'x', bytes.size()));
  }
  // The streams of a run are repetitive: the coder must pay for itself on them.
  EXPECT_LT(RangeEncoder::Encode(mixed).size(), mixed.size() / 2);
}

// The folder after a new replay: the ten newest and the replays of the table's runs.
TEST(ReplayFolderTest, KeepsTheNewestTenAndTheTablesRuns) {
  FakePlatform fake;
  const auto replayWith = [](int32_t score) {
    ReplayFile r;
    r.finalScore = score;
    r.stamp = "S" + std::to_string(score);
    r.name = "N";
    r.input.geometries = {WindowGeometry{}};
    return r;
  };
  for (int i = 1; i <= 12; ++i)
    fake.files["/data/replays/run-" + std::string(i < 10 ? "00000" : "0000") + std::to_string(i) +
               ".drovik-replay"] = EncodeReplay(replayWith(i * 10));
  fake.files["/data/replays/notes.txt"] = "kept";
  fake.files["/data/replays/run-000001.drovik-replay.lock"] = "";
  fake.files["/data/replays/run-000002.drovik-replay.lock"] = "";
  const std::vector<TableRun> table = {{20, "S20", "N"}, {999, "S999", "N"}};
  EXPECT_EQ(KeepReplay(fake, replayWith(130), table), "");

  std::vector<std::string> left = fake.ListFolder("/data/replays");
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"notes.txt", "run-000002.drovik-replay",
                                       "run-000002.drovik-replay.lock"};
  for (int i = 4; i <= 13; ++i)
    expected.push_back("run-0000" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                       ".drovik-replay");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(
      DecodeReplay(fake.files.at("/data/replays/run-000013.drovik-replay")).replay->finalScore,
      130);

  for (const auto& [name, number] : std::vector<std::pair<std::string, std::optional<uint64_t>>>{
           {"run-000042.drovik-replay", 42},
           {"run-7.drovik-replay", 7},
           {"run-.drovik-replay", std::nullopt},
           {"run-12a.drovik-replay", std::nullopt},
           {"run-000042.drovik-replay.tmp", std::nullopt},
           {"xrun-1.drovik-replay", std::nullopt}})
    EXPECT_EQ(ReplayNumber(name), number) << name;
}

// Other games end their runs while this one lists the folder and writes: each takes the number
// after the highest there, inside the store's lock, just before this game's write reads the file.
TEST(ReplayFolderTest, AGameEndingAtTheSameMomentNeverLosesItsReplay) {
  struct Case {
    const char* what;
    int othersWriting;      // how many other games take a number first; -1: one for every try
    bool unlistedButThere;  // run-000004 stands there but the listing does not show it
    std::optional<uint64_t> landsOn;
  };
  const Case cases[] = {
      {"no other game", 0, false, 4},
      {"one other game takes 4", 1, false, 5},
      {"three others take 4, 5 and 6", 3, false, 7},
      {"4 cannot be read", 0, true, 5},
      {"a new replay for every try", -1, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    const auto path = [](uint64_t n) {
      return "/data/replays/run-00000" + std::to_string(n) + ".drovik-replay";
    };
    for (uint64_t n = 1; n <= 3; ++n) fake.files[path(n)] = "listed " + std::to_string(n);
    if (c.unlistedButThere) fake.unreadable[path(4)] = "Permission denied";
    int others = 0;
    fake.beforeUpdate = [&](FakePlatform& p) {
      if (c.othersWriting >= 0 && others == c.othersWriting) return;
      ++others;
      const std::vector<std::string> there = p.ListFolder("/data/replays");
      uint64_t highest = 0;
      for (const std::string& name : there) highest = std::max(highest, *ReplayNumber(name));
      p.files["/data/replays/run-" + std::string(6 - std::to_string(highest + 1).size(), '0') +
              std::to_string(highest + 1) + ".drovik-replay"] = "other game";
    };
    ReplayFile mine;
    mine.finalScore = 777;
    mine.input.geometries = {WindowGeometry{}};
    const std::map<std::string, std::string> before = fake.files;

    const std::string why = KeepReplay(fake, mine, {});

    int ours = 0;
    for (const auto& [name, bytes] : fake.files) {
      if (before.count(name) != 0) {
        EXPECT_EQ(bytes, before.at(name)) << name;
      } else if (bytes != "other game") {
        ++ours;
        EXPECT_EQ(c.landsOn ? path(*c.landsOn) : "", name);
        EXPECT_EQ(DecodeReplay(bytes).replay->finalScore, 777);
      }
    }
    EXPECT_EQ(ours, c.landsOn ? 1 : 0);
    EXPECT_EQ(why.empty(), c.landsOn.has_value()) << why;
  }
}

}  // namespace
}  // namespace drovik::test
