// The score file on a real POSIX file system, as players and their systems treat it: special
// files, unreadable files, links, modes, two games saving at once, and saves killed half-way.
// Needs fork(), which the browser build has not.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/posix_file_store.h"
#include "storage/score_file.h"
#include "support/fake_platform.h"
#include "support/game_fixture.h"
#include "support/table_rows.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Files of the folder, by name, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A child process that runs `body` and ends; gives its exit status.
template <class Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class PosixStoreTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.path() + "/drovik21.ini"; }

  TempDir dir;
  PosixFileStore files{dir.path()};
  FakePlatform boxes;  // only its message boxes
};

TEST_F(PosixStoreTest, ReadFailuresAreToldApartFromDamageAndNeverBlock) {
  const HighScoreTable table = MakeTable({{500, "s", "Ann"}});
  const std::string good = ScoreFileBytes(table);
  const struct {
    const char* what;
    std::function<std::string()> make;  // gives the path to read
    FileReadResult::Status status;
    const char* why;  // part of the reason
  } cases[] = {
      {"a regular file",
       [&] {
         Spit(Path(), good);
         return Path();
       },
       FileReadResult::Status::Ok, ""},
      {"nothing there", [&] { return dir.path() + "/none"; }, FileReadResult::Status::Missing, ""},
      {"under a file, not a folder",
       [&] {
         Spit(Path(), good);
         return Path() + "/x";
       },
       FileReadResult::Status::Missing, ""},
      {"a FIFO nobody writes to",
       [&] {
         ::mkfifo((dir.path() + "/fifo").c_str(), 0644);
         return dir.path() + "/fifo";
       },
       FileReadResult::Status::Unreadable, "not a regular file"},
      {"a device", [] { return std::string("/dev/null"); }, FileReadResult::Status::Unreadable,
       "not a regular file"},
      {"a path longer than the system allows",
       [&] { return dir.path() + "/" + std::string(5000, 'a'); },
       FileReadResult::Status::Unreadable, "too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make();
    const FileReadResult read = files.ReadFile(path, kMaxScoreFileBytes);
    EXPECT_EQ(read.status, c.status);
    EXPECT_NE(read.why.find(c.why), std::string::npos) << read.why;
    EXPECT_EQ(files.FileExists(path), c.status != FileReadResult::Status::Missing);
  }
}

// What the player was told, and that the file they cannot read is exactly as it was: the game
// reports it at start, goes on with an empty table, and never replaces it.
TEST_F(PosixStoreTest, AFileThatCannotBeReadIsReportedAndNeverReplaced) {
  ::mkfifo(Path().c_str(), 0644);
  ScoreFile scores(files, boxes);
  HighScoreTable table = MakeTable({{7, "s", "held"}});
  scores.Load(table);
  EXPECT_EQ(table, HighScoreTable{});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, ReadFailedMessage(Path(), "it is not a regular file"));
  EXPECT_NE(boxes.boxes[0].text, kDamageMessage);

  table = MakeTable({{600, "s", "Ann"}});
  scores.Save(table, table.at(1));
  scores.Save(table, table.at(1));
  ASSERT_EQ(boxes.boxes.size(), 2u);  // the skipped save is told once
  EXPECT_NE(boxes.boxes[1].text.find("did not save"), std::string::npos) << boxes.boxes[1].text;
  struct stat info {};
  ASSERT_EQ(::lstat(Path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A FIFO where the lock file belongs: the save gives up at once with the reason, instead of
// waiting for a writer that never comes (the game would hang at game over for good), and the
// score file is left as it was. In a child, so that a save that waits fails the test rather than
// holding it.
TEST_F(PosixStoreTest, ALockFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
  Spit(Path(), "old");
  const std::string lock = Path() + ".lock";
  ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
  const int status = InChild([&] {
    ::alarm(10);
    bool asked = false;
    const std::string why = files.UpdateAtomically(Path(), 100, [&](const FileReadResult&) {
      asked = true;
      return std::optional<std::string>("new");
    });
    const bool told = why == "cannot lock " + lock + ": it is not a regular file";
    ::_exit(told && !asked ? 0 : 1);
  });
  EXPECT_EQ(status, 0) << "1: another answer; 142: the save waited on the FIFO";
  EXPECT_EQ(Slurp(Path()), "old");
  struct stat info {};
  ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(PosixStoreTest, SavingThroughALinkKeepsTheLinkAndEveryFileKeepsItsMode) {
  fs::create_directory(dir.path() + "/real");
  const std::string target = dir.path() + "/real/scores.ini";
  fs::create_symlink("real/scores.ini", Path());  // relative, and dangling until the first save
  const HighScoreTable table = MakeTable({{800, "s", "Ann"}});
  ScoreFile scores(files, boxes);
  HighScoreTable saved = table;
  scores.Save(saved, std::nullopt);
  EXPECT_TRUE(fs::is_symlink(Path()));
  EXPECT_EQ(Slurp(target), ScoreFileBytes(table));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions() & fs::perms::all),
            0644u & ~mask);

  ::chmod(target.c_str(), 0600);
  scores.Save(saved, std::nullopt);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_symlink(Path()));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PosixStoreTest, TemporaryFilesOfDeadWritersGoAndNothingElseIsTouched) {
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string deadTemp = "drovik21.ini." + std::to_string(dead) + ".a1B2c3";
  const std::string liveTemp = "drovik21.ini." + std::to_string(::getppid()) + ".a1B2c3";
  for (const std::string& name : {deadTemp, liveTemp, std::string("drovik21.ini.bak"),
                                  std::string("drovik21.ini.1.toolong7"), std::string("other")})
    Spit(dir.path() + "/" + name, "x");
  ScoreFile scores(files, boxes);
  HighScoreTable table;
  scores.Save(table, std::nullopt);
  std::vector<std::string> kept = {"drovik21.ini",     "drovik21.ini.1.toolong7",
                                   "drovik21.ini.bak", "drovik21.ini.lock",
                                   liveTemp,           "other"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Names(dir.path()), kept);
}

// Two games that each loaded the table at start and save one run after another, as long-running
// games do: every score that belongs in the top five is there at the end, whoever saved last.
TEST_F(PosixStoreTest, TwoGamesSavingAtTheSameTimeLoseNothing) {
  constexpr int kSavesEach = 20;
  std::vector<pid_t> games;
  for (int game = 0; game < 2; ++game) {
    const pid_t child = ::fork();
    if (child == 0) {
      PosixFileStore store(dir.path());
      FakePlatform quiet;
      ScoreFile scores(store, quiet);
      HighScoreTable table;
      for (int i = 0; i < kSavesEach; ++i) {
        const HighScoreEntry entry{100 + 2 * i + game, "s", game == 0 ? "Ann" : "Bob"};
        table.Insert(entry);
        scores.Save(table, entry);
      }
      ::_exit(quiet.boxes.empty() ? 0 : 1);
    }
    games.push_back(child);
  }
  for (pid_t child : games) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HighScoreTable final;
  ASSERT_EQ(ParseScoreFile(Slurp(Path()), final), LoadOutcome::Ok);
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank)
    EXPECT_EQ(final.at(rank).score, 100 + 2 * kSavesEach - rank) << rank;
}

// Saves killed at random moments leave the old table or the new one, never a mix or nothing,
// and the next save clears what the killed ones left behind.
TEST_F(PosixStoreTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewTable) {
  const HighScoreTable first = MakeTable({{300, "2026/12/16 10:00", "First"}});
  const HighScoreTable second = MakeTable({{900, "2026/12/16 11:00", "Second"}});
  HighScoreTable start = first;
  ScoreFile(files, boxes).Save(start, std::nullopt);
  std::mt19937 random(20261216);
  constexpr int kKills = 300;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    if (child == 0) {
      PosixFileStore store(dir.path());
      FakePlatform quiet;
      ScoreFile scores(store, quiet);
      HighScoreTable next;
      scores.Load(next);  // so that its saves replace what it read
      for (;;) {
        next = (kill % 2 == 0) ? second : first;
        scores.Save(next, std::nullopt);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = Slurp(Path());
    ASSERT_TRUE(now == ScoreFileBytes(first) || now == ScoreFileBytes(second)) << kill;
  }
  HighScoreTable last = first;
  ScoreFile(files, boxes).Save(last, std::nullopt);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"drovik21.ini", "drovik21.ini.lock"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// The folder comes from the environment as bytes: a name that is not UTF-8 names the same file
// for the game and for drovik-scores, and a relative XDG_DATA_HOME is ignored.
TEST(DataFolderTest, FollowsTheXdgRulesAsBytes) {
  const std::string notUtf8 = "/tmp/d\xff\xfe";
  const struct {
    DataFolderEnvironment env;
    std::optional<std::string> folder;
  } cases[] = {
      {{"/x/data", "/home/a", "/home/p"}, "/x/data/drovik"},
      {{notUtf8, "/home/a", {}}, notUtf8 + "/drovik"},
      {{"relative/data", "/home/a", {}}, "/home/a/.local/share/drovik"},
      {{"", "/home/a", {}}, "/home/a/.local/share/drovik"},
      {{{}, {}, "/home/p"}, "/home/p/.local/share/drovik"},
      {{{}, "", "/home/p"}, "/home/p/.local/share/drovik"},
      {{"relative", {}, {}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DataFolderFor(c.env), c.folder);
}

}  // namespace
}  // namespace drovik::test

#endif
