// What only the PostgreSQL store must show: a server restarted under it loses nothing it said it
// stored, and the store goes on without being opened again.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "test_runs.h"
#include "tools/board/run_store.h"

namespace drovik {
namespace {

// A server of this test's own (scripts/private-postgres), since restarting the one the other
// tests share would fail them.
class PrivatePostgres {
 public:
  PrivatePostgres() : script_(DROVIK_PRIVATE_POSTGRES) {
    state_ = std::filesystem::temp_directory_path() /
             ("drovik-restart-test." + std::to_string(getpid()));
    started_ = Run("start");
    if (started_ == 0) {
      std::ifstream file(state_ / "url");
      std::getline(file, url_);
    }
  }
  ~PrivatePostgres() {
    Run("stop");
    std::error_code ignored;
    std::filesystem::remove_all(state_, ignored);
  }
  int Run(const char* command) {
    std::string line = "'" + script_ + "' " + command + " '" + state_.string() + "' >/dev/null";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Url() const { return url_; }
  // The script's exit status: 77 when PostgreSQL is not installed here.
  int Started() const { return started_; }

 private:
  std::string script_;
  std::filesystem::path state_;
  std::string url_;
  int started_ = -1;
};

TEST(PostgresRunStore, LosesNoStoredEntryWhenTheServerRestartsDuringAdds) {
  PrivatePostgres server;
  if (server.Started() == 77) {
    GTEST_SKIP() << "\n\n*** SKIPPED: PostgreSQL is not installed (./scripts/setup installs it)\n";
  }
  ASSERT_EQ(server.Started(), 0);
  ASSERT_FALSE(server.Url().empty());
  constexpr int kThreads = 4;
  constexpr int kAddsAfterRestart = 10;
  std::atomic<int> stored{0};
  std::atomic<bool> restarted{false};
  std::mutex mutex;
  std::vector<BoardEntry> reported;  // every entry an Add said is stored
  std::atomic<int> unavailable{0};
  std::atomic<int> gaveUp{0};  // stores that never came back
  // A reader, as the ranking page is, connected before the restart and read again after it.
  auto reader = OpenRunStore(server.Url());
  EXPECT_EQ(reader->Count(), 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each a server of its own, opened once: it must recover on its own.
      auto store = OpenRunStore(server.Url());
      int afterRestart = 0;
      for (int n = t * 100'000; afterRestart < kAddsAfterRestart; ++n) {
        TestRun run = MakeRun(n, n % 5000);
        bool wasRestarted = restarted;
        // As the server's client would: try again until the store answers, which also shows
        // whether an Add cut off before its answer was stored after all.
        for (auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);;) {
          try {
            RunStore::AddResult result = store->Add(run.entry, run.replay);
            std::lock_guard lock(mutex);
            reported.push_back(result.entry);
            break;
          } catch (const StoreUnavailable&) {
            ++unavailable;
            if (std::chrono::steady_clock::now() > giveUp) {
              ++gaveUp;
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }
        ++stored;
        if (wasRestarted) ++afterRestart;
      }
    });
  }
  while (stored < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int restart = server.Run("restart");
  restarted = true;
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(restart, 0);
  ASSERT_EQ(gaveUp, 0);

  // Every connection was cut, so every store had to find its way back.
  EXPECT_GE(unavailable, kThreads);
  // The reader reads through a few connections in turn: each found gone fails the one call it
  // is found in, as StoreUnavailable, and the next on it connects again; none stays broken.
  int readsRefused = 0;
  for (int read = 0; read < 12; ++read) {
    try {
      EXPECT_EQ(reader->Count(), static_cast<int64_t>(reported.size()));
    } catch (const StoreUnavailable&) {
      ++readsRefused;
    }
  }
  EXPECT_GE(readsRefused, 1);
  EXPECT_LE(readsRefused, 4);
  for (int read = 0; read < 8; ++read) {
    EXPECT_EQ(reader->Count(), static_cast<int64_t>(reported.size()));
  }
  for (const BoardEntry& entry : reported) {
    std::optional<BoardEntry> found = reader->Find(entry.id);
    ASSERT_TRUE(found) << entry.id;
    EXPECT_EQ(found->replaySha256, entry.replaySha256);
    EXPECT_TRUE(reader->ReplayBytes(entry.id));
  }
}

}  // namespace
}  // namespace drovik
