// A replay's proof: a recorded run proves, and a file tweaked into what the live game could not
// have received, or into another result than its run gives, is refused with its reason; the play
// key names the run by its play, whatever name it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/proof.h"
#include "game/recorded_game.h"
#include "replay/recorded_clock.h"
#include "replay/replay_file.h"
#include "support/fake_platform.h"

namespace drovik::test {
namespace {

// The last of `runs` runs of a session as the game records them on the fake, the pointer swept
// along the lane (the queue holds each position on the lane's row), the name box answering
// `name` each time.
std::string RecordedRun(const std::string& name, int sweepStep = 53, int runs = 1) {
  FakePlatform fake;
  fake.tickStepPerRead = 9;
  fake.inputAnswers.assign(static_cast<size_t>(runs), name);
  fake.onPump = [sweepStep](FakePlatform& p, int n) {
    if (n % 29 == 0)
      p.Post(PointerMoved{1, 0, static_cast<float>(30 + (n * sweepStep) % 390), 250});
  };
  RecordedGame recorded{fake.platform()};
  recorded.game().Load();
  fake.Post(Painted{});
  for (int run = 0; run < runs; ++run) {
    fake.Post(MenuChosen{MenuCommand::Start});
    fake.PumpEvents();
  }
  std::string last;
  for (const auto& [path, bytes] : fake.files)
    if (path.ends_with(kReplayExtension) && path > last) last = path;
  if (last.empty()) {
    ADD_FAILURE() << "no replay was written";
    return {};
  }
  return fake.files.at(last);
}

ReplayFile Decoded(const std::string& bytes) {
  DecodedReplay decoded = DecodeReplay(bytes);
  EXPECT_TRUE(decoded.replay) << decoded.problem;
  return decoded.replay ? *decoded.replay : ReplayFile{};
}

// A pointer move in the middle of the run, where the pointer is held on the lane.
PointerMoved& HeldMove(ReplayFile& replay) {
  std::vector<PointerMoved*> moves;
  for (RecordedEvent& e : replay.input.events)
    if (auto* move = std::get_if<PointerMoved>(&e.event)) moves.push_back(move);
  EXPECT_GT(moves.size(), 10u);
  return *moves[moves.size() / 2];
}

// `bytes` with the first occurrence of `text` changed in one byte.
std::string ChangedByte(std::string bytes, const std::string& text) {
  const size_t at = bytes.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  if (at != std::string::npos) bytes[at + text.size() - 1] ^= 0x01;
  return bytes;
}

TEST(ProofTest, ARecordedRunProvesWhatTheBoardShows) {
  const std::string bytes = RecordedRun("Tester");
  const Proof proof = ProveReplay(bytes);
  ASSERT_TRUE(proof.proven()) << proof.reason;
  const ReplayFile replay = Decoded(bytes);
  EXPECT_GT(replay.finalScore, 20);
  EXPECT_EQ(proof.score(), replay.finalScore);
  EXPECT_EQ(proof.code(), replay.scoreCode);
  EXPECT_EQ(proof.name, "Tester");
  EXPECT_EQ(proof.stamp, "2026/12/16 15:00:00");
  EXPECT_TRUE(proof.replayed.allInputUsed);
  EXPECT_EQ(proof.replayed.table.at(proof.replayed.rank),
            (HighScoreEntry{replay.finalScore, proof.stamp, proof.name}));
  EXPECT_NEAR(proof.playSeconds, (replay.input.ticks.back() - replay.input.ticks.front()) / 1000.0,
              1e-9);
}

TEST(ProofTest, ATweakedFileIsRefusedWithItsReason) {
  const std::string bytes = RecordedRun("Tester");
  const ReplayFile real = Decoded(bytes);
  ReplayFile copy = real;
  const float laneRow = HeldMove(copy).y;
  const auto tweaked = [&](const std::function<void(ReplayFile&)>& tweak) {
    ReplayFile replay = real;
    tweak(replay);
    return EncodeReplay(replay);
  };
  // Bytes no coder can shorten, as an answer of the name box the run never asks for: a file
  // padded with them codes no better than a real run's.
  const auto noise = [](size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    return bytes;
  };
  // Readings whose clock never moves, in a file padded with `padding` such bytes.
  const auto stalled = [&](size_t readings, size_t padding) {
    return tweaked([&](ReplayFile& r) {
      r.input.ticks.insert(r.input.ticks.begin(), readings, r.input.ticks.front());
      if (padding > 0) r.input.answers.push_back(noise(padding));
    });
  };

  struct Case {
    const char* what;
    std::string bytes;
    Proof::Verdict verdict;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"below the lane", tweaked([&](ReplayFile& r) { HeldMove(r).y = laneRow + 40; }),
       Proof::Verdict::NotProven,
       "could not have received its input: a pointer position off the lane"},
      {"past the lane's left end", tweaked([&](ReplayFile& r) { HeldMove(r).x = 1; }),
       Proof::Verdict::NotProven, "off the lane"},
      {"past the lane's right end", tweaked([&](ReplayFile& r) { HeldMove(r).x = kFieldWidth; }),
       Proof::Verdict::NotProven, "off the lane"},
      // Its surfaces would cost every step of the run a hundred times a field's.
      {"a window larger than the game's field", tweaked([](ReplayFile& r) {
         r.input.geometries.front().clientWidth = 4096;
         r.input.geometries.front().clientHeight = 4096;
       }),
       Proof::Verdict::Damaged, "its window is of a size the game never opens"},
      {"a mark at Start below the lane", tweaked([](ReplayFile& r) {
         RunStart start = ReadRunStart(r.gameState).value();
         start.markY = kFieldHeight - 5;
         FakePlatform fake;
         Game game(fake.platform());
         game.RestoreRunStart(start);
         r.gameState = SaveRunStart(game);
       }),
       Proof::Verdict::Damaged, "its run starts with the mark where no game leaves it"},
      {"the clock going back", tweaked([&](ReplayFile& r) {
         const size_t mid = r.input.ticks.size() / 2;
         r.input.ticks[mid] = r.input.ticks[mid - 1] - 1;
       }),
       Proof::Verdict::Damaged, "the clock goes back"},
      {"an input the run never asks for", tweaked([&](ReplayFile& r) {
         r.input.events.push_back({r.input.events.back().pump + 100000, Painted{}});
       }),
       Proof::Verdict::NotProven, "the run ends before its recorded input does"},
      {"more readings than its play time allows", stalled(200'000, 20'000), Proof::Verdict::Damaged,
       "more than the game's play loop takes"},
      {"a million readings in a small file", stalled(1'000'000, 0), Proof::Verdict::Damaged,
       "more input than a file of its size holds"},
      // Each repeated geometry is a byte of the file's streams and many in memory: a file whose
      // streams code no better than a real run's still cannot make the reader hold more than a
      // fixed multiple of its size.
      {"many geometries in a file that codes like a run's", tweaked([&](ReplayFile& r) {
         r.input.geometries.insert(r.input.geometries.end(), 300'000, r.input.geometries.back());
         r.input.answers.push_back(noise(20'000));
       }),
       Proof::Verdict::Damaged, "more input than a file of its size holds"},
      {"the name changed", ChangedByte(bytes, "Tester"), Proof::Verdict::NotProven,
       "the name box gave \"Tester\", not the claimed \"Testes\""},
      {"the stamp changed", ChangedByte(bytes, "15:00:00"), Proof::Verdict::NotProven,
       "the clock read \"2026/12/16 15:00:00\" at game over, not the claimed"},
      {"the score raised", tweaked([](ReplayFile& r) { r.finalScore += 1; }),
       Proof::Verdict::NotProven, "not on the claimed"},
  };
  for (const Case& c : cases) {
    const Proof proof = ProveReplay(c.bytes);
    EXPECT_EQ(proof.verdict, c.verdict) << c.what << ": " << proof.reason;
    EXPECT_NE(proof.reason.find(c.reason), std::string::npos) << c.what << ": " << proof.reason;
  }
  // The crafted files are small: each is refused for what it claims, not for its size.
  for (const Case& c : cases) EXPECT_LT(c.bytes.size(), size_t{1} << 20) << c.what;
}

TEST(ProofTest, TheRecordedClockBoundsTheReadingsByThePlayTime) {
  const uint32_t wrap = UINT32_MAX - 4;
  EXPECT_EQ(ReadRecordedClock({wrap, wrap + 10, wrap + 10}).playMs, 10u);  // across the wrap
  EXPECT_TRUE(ReadRecordedClock({wrap, wrap + 10}).impossible.empty());
  EXPECT_FALSE(ReadRecordedClock({10, 9}).impossible.empty());
  std::vector<uint32_t> ticks(kReadingsAtNoPlay + kMaxReadingsPerPlayMs * 100, 7);
  ticks.back() += 100;
  EXPECT_TRUE(ReadRecordedClock(ticks).impossible.empty());
  ticks.push_back(ticks.back());
  EXPECT_FALSE(ReadRecordedClock(ticks).impossible.empty());
}

TEST(ProofTest, ThePlayKeyNamesTheRunWhateverNameItCarries) {
  const std::string tester = RecordedRun("Tester");
  const std::string other = RecordedRun("Someone else");
  ASSERT_NE(tester, other);
  const Proof first = ProveReplay(tester);
  const Proof second = ProveReplay(other);
  ASSERT_TRUE(first.proven()) << first.reason;
  ASSERT_TRUE(second.proven()) << second.reason;
  EXPECT_EQ(second.name, "Someone else");
  EXPECT_EQ(first.playKey, second.playKey);

  // The same run re-encoded under another name and stamp, its name box answering that name.
  ReplayFile renamed = Decoded(tester);
  renamed.name = renamed.input.answers.at(0) = "Copier";
  renamed.stamp = renamed.input.dateTimes.at(0) = "2027/01/01 00:00:00";
  const Proof copy = ProveReplay(EncodeReplay(renamed));
  ASSERT_TRUE(copy.proven()) << copy.reason;
  EXPECT_EQ(copy.playKey, first.playKey);

  // A copy whose clock was read a millisecond later each time and whose pointer stood a quarter
  // of a pixel further right: what the play depends on is the same.
  ReplayFile shifted = Decoded(tester);
  for (uint32_t& tick : shifted.input.ticks) ++tick;
  for (RecordedEvent& e : shifted.input.events)
    if (auto* move = std::get_if<PointerMoved>(&e.event)) move->x += 0.25f;
  const Proof nudged = ProveReplay(EncodeReplay(shifted));
  ASSERT_TRUE(nudged.proven()) << nudged.reason;
  EXPECT_EQ(nudged.playKey, first.playKey);

  // A copy of a session's second run that renames the first run's entry in the table it starts
  // from: the table decides the game over, not the play.
  const std::string sessionsSecond = RecordedRun("Tester", 53, 2);
  ReplayFile edited = Decoded(sessionsSecond);
  const size_t at = edited.gameState.find("Tester");
  ASSERT_NE(at, std::string::npos);
  edited.gameState[at] = 'X';
  const Proof secondProof = ProveReplay(sessionsSecond);
  const Proof editedProof = ProveReplay(EncodeReplay(edited));
  ASSERT_TRUE(secondProof.proven()) << secondProof.reason;
  ASSERT_TRUE(editedProof.proven()) << editedProof.reason;
  EXPECT_EQ(editedProof.playKey, secondProof.playKey);
  EXPECT_NE(secondProof.playKey, first.playKey);

  // Another play from the same start is another run.
  const Proof another = ProveReplay(RecordedRun("Tester", 71));
  ASSERT_TRUE(another.proven()) << another.reason;
  EXPECT_NE(another.playKey, first.playKey);
}

}  // namespace
}  // namespace drovik::test
