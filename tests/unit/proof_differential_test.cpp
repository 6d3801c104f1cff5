// The scroll's ring of rows against the plain blit it stands for: the game played by seeded bots
// on the test platform, and every replay kept in the tree, give the same replay, the same proof
// (status, score, code) and every pixel the same, whichever of the two scrolls the field.
//
// DROVIK_BOT_RUNS sets how many bot runs (the default below keeps the sanitized test build quick;
// ctest's bot_runs_1000 label runs a thousand).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game/recorded_game.h"
#include "game/replay_run.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "replay/replay_platform.h"
#include "stored_replays.h"
#include "support/fake_platform.h"
#include "support/qt_recorded_run.h"
#include "support/reference_blit.h"

namespace drovik::test {
namespace {

constexpr int kDefaultBotRuns = 30;

std::vector<uint32_t> Pixels(const Surface& s) {
  std::vector<uint32_t> all;
  for (int32_t y = 0; y < s.height; ++y)
    all.insert(all.end(), s.Address(0, y), s.Address(0, y) + s.width);
  return all;
}

class ReferenceFake final : public FakePlatform {
 public:
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override {
    ReferenceBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  }
};

class ReferencePlayer final : public ReplayPlatform {
 public:
  using ReplayPlatform::ReplayPlatform;
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override {
    ReferenceBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  }
};

struct Outcome {
  std::string replay;  // the file the game kept, empty if none
  std::vector<uint32_t> visible;
  std::vector<uint32_t> persistent;
};

// A bot's run from a fresh game: its pace, how often and how far it moves along the lane, and
// whether it presses Escape part way, all drawn from `seed`.
Outcome PlayBotRun(uint32_t seed, FakePlatform& fake) {
  std::mt19937 random(seed);
  fake.seed = seed;
  fake.tickStepPerRead = 4 + random() % 10;
  fake.inputAnswers = {"Bot"};
  RecordedGame recorded(fake.platform());
  recorded.game().Load();
  fake.Post(Painted{});
  fake.PumpEvents();
  // Every pump at most every other one: a move runs a pump of its own, which must not move again.
  const int movesEvery = 2 + static_cast<int>(random() % 40);
  const int stride = 1 + static_cast<int>(random() % 40);
  const int escapeAt = random() % 5 == 0 ? 100 + static_cast<int>(random() % 4000) : -1;
  int32_t x = -1;
  fake.onPump = [&](FakePlatform& p, int n) {
    if (n == escapeAt) p.Post(KeyPressed{kEscapeKey, 0});
    if (!p.clipped || n % movesEvery != 0) return;
    const int32_t left = p.clip.left - p.ClientOriginX(), right = p.clip.right - p.ClientOriginX();
    if (x < 0) x = (left + right) / 2;
    x = std::clamp(x + static_cast<int32_t>(random() % (2 * stride + 1)) - stride, left, right);
    p.Post(PointerMoved{0, 0, static_cast<float>(x),
                        static_cast<float>(p.clip.top - p.ClientOriginY())});
  };
  fake.Post(MenuChosen{MenuCommand::Start});
  try {
    fake.PumpEvents();
  } catch (const ProgramEnd&) {
  }
  Outcome out{{}, Pixels(fake.VisibleSurface()), Pixels(fake.PersistentSurface())};
  for (const auto& [path, bytes] : fake.files)
    if (path.starts_with("/data/replays/") && ReplayNumber(path.substr(14))) out.replay = bytes;
  return out;
}

struct Proof {
  ReplayedRun run;
  std::vector<uint32_t> visible;
  std::vector<uint32_t> persistent;
};

Proof Prove(const ReplayFile& replay, ReplayPlatform& player) {
  Proof proof{PlayRecordedRun(replay, player), {}, {}};
  proof.visible = Pixels(player.VisibleSurface());
  proof.persistent = Pixels(player.PersistentSurface());
  return proof;
}

// Proves `bytes` on the replay platform and on one that scrolls with the plain blit; both must
// agree in everything, pixels included. Gives the proof.
Proof ExpectSameProof(std::string_view bytes) {
  const DecodedReplay decoded = DecodeReplay(bytes);
  EXPECT_TRUE(decoded.replay) << decoded.problem;
  if (!decoded.replay || !PlayableField(decoded.replay->input)) return {};
  ReplayPlatform player(decoded.replay->input);
  ReferencePlayer reference(decoded.replay->input);
  const Proof ring = Prove(*decoded.replay, player);
  const Proof plain = Prove(*decoded.replay, reference);
  EXPECT_EQ(ring.run.status, plain.run.status);
  EXPECT_EQ(ring.run.finalScore, plain.run.finalScore);
  EXPECT_EQ(ring.run.scoreCode, plain.run.scoreCode);
  EXPECT_EQ(ring.run.allInputUsed, plain.run.allInputUsed);
  EXPECT_EQ(ring.run.Proves(*decoded.replay), plain.run.Proves(*decoded.replay));
  EXPECT_TRUE(ring.visible == plain.visible);
  EXPECT_TRUE(ring.persistent == plain.persistent);
  return ring;
}

TEST(ProofDifferentialTest, EveryStoredReplayProvesAsWithThePlainScroll) {
  ASSERT_GT(std::size(kStoredReplays), 0u);
  for (const auto& [name, bytes] : kStoredReplays) {
    SCOPED_TRACE(name);
    const Proof proof = ExpectSameProof(bytes);
    EXPECT_EQ(proof.run.status, ReplayedRun::Status::Finished);
  }
  SCOPED_TRACE("the Qt window's run");
  const Proof proof = ExpectSameProof(QtRecordedRun());
  EXPECT_EQ(proof.run.status, ReplayedRun::Status::Finished);
}

TEST(ProofDifferentialTest, BotRunsPlayAndProveAsWithThePlainScroll) {
  const char* asked = std::getenv("DROVIK_BOT_RUNS");
  const int runs = asked != nullptr ? std::atoi(asked) : kDefaultBotRuns;
  ASSERT_GT(runs, 0);
  int printed = 0, escaped = 0;
  for (int i = 0; i < runs; ++i) {
    const auto seed = static_cast<uint32_t>(i + 1);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    FakePlatform fake;
    ReferenceFake referenceFake;
    const Outcome ring = PlayBotRun(seed, fake);
    const Outcome plain = PlayBotRun(seed, referenceFake);
    ASSERT_FALSE(ring.replay.empty());
    // The same run: the same recording, byte for byte, and the same window at its end.
    ASSERT_TRUE(ring.replay == plain.replay);
    ASSERT_TRUE(ring.visible == plain.visible);
    ASSERT_TRUE(ring.persistent == plain.persistent);
    const Proof proof = ExpectSameProof(ring.replay);
    const ReplayFile replay = *DecodeReplay(ring.replay).replay;
    EXPECT_TRUE(proof.run.Proves(replay));
    EXPECT_TRUE(proof.run.allInputUsed);
    EXPECT_TRUE(proof.visible == ring.visible);
    EXPECT_TRUE(proof.persistent == ring.persistent);
    if (HasFailure()) return;
    printed += replay.finalScore >= 100;
    escaped += fake.exitCode >= 0;
  }
  // The runs reach the progress print and the Escape key, not only early hits.
  EXPECT_GT(printed, 0);
  EXPECT_GT(escaped, 0);
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace drovik::test
