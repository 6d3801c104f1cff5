// Fills a ranking's store with COUNT entries for the ranking-read benchmark (bench/board_reads):
// made-up runs, not proven ones, since only reading them is measured. Scores spread over the
// range the game gives, names of every length a name box takes, stamps and hashes as the board
// stores them, a small replay for each.
//
//   drovik_board_fill DB COUNT         DB: sqlite:PATH or a postgresql:// URL
#include <charconv>
#include <cstdio>
#include <exception>
#include <random>
#include <string>

#include "replay/sha256.h"
#include "tools/board/run_store.h"

int main(int argc, char** argv) {
  long long count = 0;
  const std::string wanted = argc == 3 ? argv[2] : "";
  const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), count);
  if (argc != 3 || error != std::errc{} || end != wanted.data() + wanted.size() || count < 0) {
    std::fprintf(stderr, "usage: drovik_board_fill DB COUNT\n");
    return 64;
  }
  try {
    const std::unique_ptr<drovik::RunStore> store = drovik::OpenRunStore(argv[1]);
    std::mt19937 random(1);
    std::uniform_int_distribution<int32_t> score(2, 9000);
    std::uniform_int_distribution<int> nameLength(1, 16);
    const long long first = static_cast<long long>(store->Count());
    for (long long n = first; n < count; ++n) {
      drovik::BoardEntry entry;
      entry.score = score(random);
      char text[64];
      std::snprintf(text, sizeof text, " %d#ABCD", entry.score);
      entry.code = text;
      // Names of 8 to 23 characters.
      std::snprintf(text, sizeof text, "Player %lld %.*s", n, nameLength(random) - 1,
                    "xxxxxxxxxxxxxxxx");
      entry.name = text;
      std::snprintf(text, sizeof text, "2026/12/%02lld 12:%02lld", 10 + n % 18, 10 + n % 50);
      entry.stamp = text;
      std::snprintf(text, sizeof text, "made-up replay %lld", n);
      const std::string replay = text;
      entry.replaySha256 = drovik::HexDigest(drovik::Sha256Of(replay));
      std::snprintf(text, sizeof text, "play %lld", n);
      entry.playKey = drovik::HexDigest(drovik::Sha256Of(text));
      entry.submittedAt = 1'790'000'000 + n;
      store->Add(entry, replay);
    }
    const long long now = static_cast<long long>(store->Count());
    std::printf("%lld entries (%lld added)\n", now, now - first);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drovik_board_fill: %s\n", e.what());
    return 1;
  }
  return 0;
}
