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
#include "game/replay_keeper.h"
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
      if (path.rfind("/data/replays/", 0) == 0 && ReplayNumber(path.substr(14)))
        paths.push_back(path);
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

// Escape while idle runs a game over but ends no run the Start command began: nothing to keep.
TEST_F(ReplayTest, AnEscapeWhileIdleKeepsNoReplay) {
  PlayOneRun();
  fake.Post(KeyPressed{27, 0});
  EXPECT_THROW(fake.PumpEvents(), ProgramEnd);
  EXPECT_EQ(ReplayPaths().size(), 1u);
  EXPECT_EQ(recorded.game().lastRun()->finalScore + 2, recorded.game().run().score);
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

std::string Numbered(int n) {
  return "/data/replays/" + ReplayName(static_cast<uint64_t>(n));
}

// The folder after a new replay: the ten newest and those the list names for the table's runs,
// found without reading any replay (the old ones here are not even replays), a few at a time.
TEST(ReplayFolderTest, KeepsTheNewestTenAndTheTablesRunsWithoutReadingThem) {
  const HighScoreEntry twenty{20, "S20", "N"}, ours{130, "S130", "Me"}, gone{15, "S15", "Old"};
  const std::string listPath = std::string("/data/replays/") + kTableReplaysName;
  struct Case {
    const char* what;
    int oldReplays;                   // run-000001 to this many stand in the folder
    std::optional<std::string> list;  // the list of the table's replays before; nothing: missing
    std::vector<HighScoreEntry> table;
    std::optional<HighScoreEntry> entry;  // this run's entry, when it ranked
    std::vector<int> removed;
    std::vector<TableReplay> listAfter;
    int erased = 0;  // this one of them was removed by someone else since the list was written
  };
  const Case cases[] = {
      {"the table's replay stays among the old ones",
       12,
       TableReplaysText({{twenty, ReplayName(2)}}),
       {twenty},
       std::nullopt,
       {1, 3},
       {{twenty, ReplayName(2)}}},
      {"this run enters the table and its replay is named",
       12,
       TableReplaysText({{twenty, ReplayName(2)}}),
       {ours, twenty},
       ours,
       {1, 3},
       {{ours, ReplayName(13)}, {twenty, ReplayName(2)}}},
      {"a run that left the table is no longer named",
       12,
       TableReplaysText({{gone, ReplayName(2)}}),
       {twenty},
       std::nullopt,
       {1, 2, 3},
       {}},
      {"a full folder loses only a few a run",
       40,
       TableReplaysText({}),
       {},
       std::nullopt,
       {1, 2, 3, 4},
       {}},
      {"a named replay removed meanwhile is named no more",
       12,
       TableReplaysText({{twenty, ReplayName(2)}}),
       {twenty},
       std::nullopt,
       {1, 3},
       {},
       2},
      {"a named replay newer than the listing is another game's",
       12,
       TableReplaysText({{twenty, ReplayName(20)}}),
       {twenty},
       std::nullopt,
       {1, 2, 3},
       {{twenty, ReplayName(20)}}},
      {"a missing list removes nothing",
       12,
       std::nullopt,
       {ours},
       ours,
       {},
       {{ours, ReplayName(13)}}},
      {"a damaged list removes nothing",
       12,
       "drovik table replays 1\nrun-000002.drovik-replay\t20\n",
       {twenty},
       std::nullopt,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    for (int i = 1; i <= c.oldReplays; ++i)
      if (i != c.erased) fake.files[Numbered(i)] = "not a replay";
    fake.files["/data/replays/notes.txt"] = "kept";
    if (c.list) fake.files[listPath] = *c.list;
    HighScoreTable table;
    for (const HighScoreEntry& e : c.table) table.Insert(e);
    ReplayFile replay;
    replay.finalScore = 130;
    replay.input.geometries = {WindowGeometry{}};

    EXPECT_EQ(KeepReplay(fake, replay, table, c.entry), "");

    for (int i = 1; i <= c.oldReplays; ++i)
      EXPECT_EQ(fake.files.count(Numbered(i)),
                i == c.erased || std::count(c.removed.begin(), c.removed.end(), i) ? 0u : 1u)
          << i;
    EXPECT_EQ(fake.files.count("/data/replays/notes.txt"), 1u);
    EXPECT_EQ(DecodeReplay(fake.files.at(Numbered(c.oldReplays + 1))).replay->finalScore, 130);
    EXPECT_EQ(fake.Count("ReadFile"), 0);
    EXPECT_EQ(ParseTableReplays(fake.files.at(listPath)), c.listAfter);
  }

  for (const auto& [name, number] : std::vector<std::pair<std::string, std::optional<uint64_t>>>{
           {"run-000042.drovik-replay", 42},
           {"run-7.drovik-replay", 7},
           {"run-.drovik-replay", std::nullopt},
           {"run-12a.drovik-replay", std::nullopt},
           {"run-000042.drovik-replay.tmp", std::nullopt},
           {"xrun-1.drovik-replay", std::nullopt}})
    EXPECT_EQ(ReplayNumber(name), number) << name;
}

// The list is what a later game knows of the table's replays: a run ranked in one session keeps
// its replay through the next session's runs.
TEST_F(ReplayTest, TheTablesReplaySurvivesARestartAndElevenMoreRuns) {
  PlayOneRun();
  const std::string ranked = ReplayPaths()[0];
  FakePlatform later;
  later.files = fake.files;
  later.tickStepPerRead = 9;
  RecordedGame again{later.platform()};
  again.game().Load();
  later.Post(Painted{});
  later.PumpEvents();
  // Every later run scores too little for the table, filled with better scores than it can reach.
  later.onPump = [](FakePlatform& p, int n) {
    if (n == 3) p.Post(PointerMoved{1, 0, 40, 250});
  };
  for (int run = 0; run < 11; ++run) {
    later.Post(MenuChosen{MenuCommand::Start});
    later.PumpEvents();
  }
  // Later runs rank below it; it is still in the table, and so is its replay.
  const HighScoreTable& table = again.game().table();
  bool testerRanked = false;
  for (int rank = 1; rank <= 5; ++rank) testerRanked |= table.at(rank).name == "Tester";
  ASSERT_TRUE(testerRanked);
  ASSERT_EQ(later.files.count(ranked), 1u);
  EXPECT_EQ(Decoded(ranked).name, "Tester");
  // The list names, for every entry, the replay of that very run.
  const auto list =
      ParseTableReplays(later.files.at(std::string("/data/replays/") + kTableReplaysName));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 5u);
  for (const TableReplay& r : *list) {
    const ReplayFile replay =
        DecodeReplay(later.files.at("/data/replays/" + r.file)).replay.value();
    EXPECT_EQ(HighScoreEntry({replay.finalScore, replay.stamp, replay.name}), r.entry) << r.file;
  }
  // Every other replay left is one of the ten newest.
  std::vector<std::string> names;
  for (const auto& [path, bytes] : later.files)
    if (path.rfind("/data/replays/", 0) == 0 && ReplayNumber(path.substr(14)))
      names.push_back(path.substr(14));
  EXPECT_LT(names.size(), 12u);  // of the twelve written, a run that left the table went
  for (size_t i = 0; i + kRecentReplaysKept < names.size(); ++i)
    EXPECT_TRUE(std::any_of(list->begin(), list->end(), [&](const TableReplay& r) {
      return r.file == names[i];
    })) << names[i];
  EXPECT_TRUE(again.replayProblem().empty()) << again.replayProblem();
}

// A replay that cannot be written is told to the player once, however many runs follow.
TEST_F(ReplayTest, AReplayThatCannotBeKeptIsToldOnce) {
  fake.writeFailure = "No space left on device";
  PlayOneRun();
  PlayOneRun();
  EXPECT_EQ(recorded.replayProblem(), "No space left on device");
  const auto told = std::count_if(fake.boxes.begin(), fake.boxes.end(), [](const ShownBox& b) {
    return b.text == std::string(kReplayNotKeptMessage) + "\rNo space left on device";
  });
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(ReplayPaths().empty());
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

    const std::string why = WriteNewReplay(fake, "/data/replays", 3, EncodeReplay(mine)).why;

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
