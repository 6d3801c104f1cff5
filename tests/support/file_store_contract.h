// What every FileStore owes the game, as one typed suite: a store's tests instantiate it with a
// setup of their own,
//   INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FileStoreContract, PosixSetup);
// where the setup is a class that makes the store over an empty folder of its own and reaches the
// files behind the store's back, as the system (or the browser) keeps them:
//   FileStore& store();
//   std::string Root();                                   the test's own folder, empty
//   std::unique_ptr<FileStore> Another();                 a second game's store over the same
//                                                         files, or none where one thread runs all
//   void Put(const std::string& path, const std::string& bytes);  folders made as needed
//   std::optional<std::string> Get(const std::string& path);      nothing when no file is there
//   bool MakeUnreadable(const std::string& path);         something there that cannot be read;
//                                                         false where nothing can be made so
//   bool MakeLink(const std::string& link, const std::string& target);  false without links
//   bool IsLink(const std::string& path);
//   static constexpr bool kLongPaths;                     paths past 260 characters are the
//                                                         system's business (Windows)
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace drovik::test {

template <class StoreSetup>
class FileStoreContract : public ::testing::Test {
 protected:
  FileStore& store() { return setup.store(); }
  std::string In(const std::string& name) { return store().PathIn(setup.Root(), name); }
  // A change that writes `bytes` whatever the file holds now.
  static FileStore::Change Put(std::string bytes) {
    return [bytes](const FileReadResult&) -> std::optional<std::string> { return bytes; };
  }
  std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names = store().ListFolder(folder);
    std::sort(names.begin(), names.end());
    return names;
  }

  StoreSetup setup;
};

TYPED_TEST_SUITE_P(FileStoreContract);

TYPED_TEST_P(FileStoreContract, AReadTellsMissingFromPresentAndStopsAtTheLimit) {
  const std::string path = this->In("drovik21.ini");
  const std::string empty = this->In("empty");
  this->setup.Put(path, "0123456789");
  this->setup.Put(empty, "");
  const struct {
    const char* what;
    std::string path;
    size_t maxBytes;
    FileReadResult::Status status;
    std::string bytes;
  } cases[] = {
      {"nothing there", this->In("none"), 100, FileReadResult::Status::Missing, ""},
      {"a file", path, 100, FileReadResult::Status::Ok, "0123456789"},
      {"a file of exactly the limit", path, 10, FileReadResult::Status::Ok, "0123456789"},
      {"a file one byte over the limit", path, 9, FileReadResult::Status::TooLarge, ""},
      {"an empty file", empty, 100, FileReadResult::Status::Ok, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileReadResult read = this->store().ReadFile(c.path, c.maxBytes);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(this->store().FileExists(c.path), c.status != FileReadResult::Status::Missing);
  }
}

// Something the player cannot read is not damage: it is told with a reason, and an update that
// is given it and writes nothing leaves it as it is.
TYPED_TEST_P(FileStoreContract, WhatCannotBeReadIsToldWithAReasonAndLeftAsItIs) {
  const std::string path = this->In("drovik21.ini");
  if (!this->setup.MakeUnreadable(path)) GTEST_SKIP() << "nothing unreadable can be made here";
  const FileReadResult read = this->store().ReadFile(path, 100);
  EXPECT_EQ(read.status, FileReadResult::Status::Unreadable);
  EXPECT_FALSE(read.why.empty());
  std::optional<FileReadResult::Status> given;
  EXPECT_EQ(this->store().UpdateAtomically(path, 100,
                                           [&](const FileReadResult& now) {
                                             given = now.status;
                                             return std::optional<std::string>();
                                           }),
            "");
  EXPECT_EQ(given, FileReadResult::Status::Unreadable);
  EXPECT_EQ(this->store().ReadFile(path, 100).status, FileReadResult::Status::Unreadable);
}

TYPED_TEST_P(FileStoreContract, AnUpdateReplacesTheWholeFileAndMakesItsFolders) {
  FileStore& files = this->store();
  const std::string path = files.PathIn(files.PathIn(this->In("new"), "deeper"), "drovik21.ini");
  std::vector<FileReadResult::Status> seen;
  const auto append = [&](std::string more) {
    return [&seen, more](const FileReadResult& now) {
      seen.push_back(now.status);
      return std::optional<std::string>(now.bytes + more);
    };
  };
  EXPECT_EQ(files.UpdateAtomically(path, 100, append("a long first content")), "");
  EXPECT_EQ(this->setup.Get(path), "a long first content");
  EXPECT_EQ(files.UpdateAtomically(path, 100, append(" and more")), "");
  EXPECT_EQ(this->setup.Get(path), "a long first content and more");
  // A shorter content leaves nothing of the longer one behind it.
  EXPECT_EQ(files.UpdateAtomically(path, 100, this->Put("short")), "");
  EXPECT_EQ(this->setup.Get(path), "short");
  EXPECT_EQ(files.UpdateAtomically(path, 100, this->Put("")), "");
  EXPECT_EQ(this->setup.Get(path), "");
  EXPECT_EQ(seen, (std::vector<FileReadResult::Status>{FileReadResult::Status::Missing,
                                                       FileReadResult::Status::Ok}));
  // A file over the limit is given as such, and still replaced when the change says so.
  this->setup.Put(path, std::string(200, 'x'));
  std::optional<FileReadResult::Status> given;
  EXPECT_EQ(files.UpdateAtomically(path, 100,
                                   [&](const FileReadResult& now) {
                                     given = now.status;
                                     return std::optional<std::string>("fits");
                                   }),
            "");
  EXPECT_EQ(given, FileReadResult::Status::TooLarge);
  EXPECT_EQ(this->setup.Get(path), "fits");
}

TYPED_TEST_P(FileStoreContract, AChangeThatGivesNothingLeavesTheFileAsItIs) {
  const std::string path = this->In("drovik21.ini");
  const auto nothing = [](const FileReadResult&) { return std::optional<std::string>(); };
  EXPECT_EQ(this->store().UpdateAtomically(path, 100, nothing), "");
  EXPECT_EQ(this->setup.Get(path), std::nullopt);
  this->setup.Put(path, "kept");
  EXPECT_EQ(this->store().UpdateAtomically(path, 100, nothing), "");
  EXPECT_EQ(this->setup.Get(path), "kept");
  EXPECT_EQ(this->store().ReadFile(path, 100).bytes, "kept");
}

// Two games saving at once, each with a store of its own: the second waits until the first has
// written, then builds on what it wrote.
TYPED_TEST_P(FileStoreContract, ASecondUpdateWaitsForTheFirstAndBuildsOnIt) {
  std::unique_ptr<FileStore> other = this->setup.Another();
  if (!other) GTEST_SKIP() << "one thread runs every update whole, one after the other";
  const std::string path = this->In("drovik21.ini");
  this->setup.Put(path, "old");
  std::atomic<bool> firstInside{false}, secondCalling{false}, secondInside{false};
  const auto until = [](const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::string secondSaw;
  std::thread second([&] {
    until(firstInside);
    secondCalling = true;
    EXPECT_EQ(other->UpdateAtomically(path, 100,
                                      [&](const FileReadResult& now) {
                                        secondInside = true;
                                        secondSaw = now.bytes;
                                        return std::optional<std::string>(now.bytes + " second");
                                      }),
              "");
  });
  bool overlapped = false;
  EXPECT_EQ(
      this->store().UpdateAtomically(path, 100,
                                     [&](const FileReadResult& now) {
                                       firstInside = true;
                                       until(secondCalling);
                                       // A lock that did not hold would let the second in
                                       // during this wait.
                                       std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                       overlapped = secondInside;
                                       return std::optional<std::string>(now.bytes + " first");
                                     }),
      "");
  second.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(secondSaw, "old first");
  EXPECT_EQ(this->setup.Get(path), "old first second");
}

// A score file kept elsewhere through a symbolic link: an update writes the file the link names,
// also one not there yet, and the link stays a link.
TYPED_TEST_P(FileStoreContract, AnUpdateThroughALinkWritesItsTargetAndKeepsTheLink) {
  FileStore& files = this->store();
  const std::string real = files.PathIn(this->In("real"), "drovik21.ini");
  const std::string ahead = files.PathIn(this->In("real"), "ahead.ini");
  this->setup.Put(real, "old");
  const struct {
    const char* what;
    std::string link;
    std::string target;
    std::string after;
  } cases[] = {
      {"to a file", this->In("linked.ini"), real, "old+"},
      {"to a file not there yet", this->In("ahead-link.ini"), ahead, "+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!this->setup.MakeLink(c.link, c.target))
      GTEST_SKIP() << "no symbolic link can be made here";
    EXPECT_EQ(files.UpdateAtomically(c.link, 100,
                                     [](const FileReadResult& now) {
                                       return std::optional<std::string>(now.bytes + "+");
                                     }),
              "");
    EXPECT_EQ(this->setup.Get(c.target), c.after);
    EXPECT_TRUE(this->setup.IsLink(c.link));
    EXPECT_EQ(files.ReadFile(c.link, 100).bytes, c.after);
  }
}

TYPED_TEST_P(FileStoreContract, AListingGivesTheFilesOfTheFolderAndNotItsFolders) {
  FileStore& files = this->store();
  const std::string folder = this->In("replays");
  this->setup.Put(files.PathIn(folder, "b.drovik-replay"), "b");
  this->setup.Put(files.PathIn(folder, "a.drovik-replay"), "");
  this->setup.Put(files.PathIn(files.PathIn(folder, "inner"), "c.drovik-replay"), "c");
  this->setup.Put(this->In("beside"), "x");
  EXPECT_EQ(this->Listed(folder), (std::vector<std::string>{"a.drovik-replay", "b.drovik-replay"}));
  EXPECT_EQ(this->Listed(this->In("none")), std::vector<std::string>{});
}

// What a store keeps beside a file for its updates (a lock) goes with the file, or a folder kept
// to its size by removals would fill with them.
TYPED_TEST_P(FileStoreContract, RemovingTakesThatFileOnlyAndFailsWhereNoneIs) {
  FileStore& files = this->store();
  const std::string folder = this->In("replays");
  const std::string gone = files.PathIn(folder, "a.drovik-replay");
  const std::string kept = files.PathIn(folder, "b.drovik-replay");
  EXPECT_EQ(files.UpdateAtomically(gone, 100, this->Put("a")), "");
  this->setup.Put(kept, "b");
  EXPECT_TRUE(files.RemoveFile(gone));
  EXPECT_EQ(this->setup.Get(gone), std::nullopt);
  EXPECT_EQ(files.ReadFile(gone, 100).status, FileReadResult::Status::Missing);
  EXPECT_EQ(this->setup.Get(kept), "b");
  EXPECT_EQ(this->Listed(folder), std::vector<std::string>{"b.drovik-replay"});
  EXPECT_FALSE(files.RemoveFile(gone));
  EXPECT_FALSE(files.RemoveFile(files.PathIn(this->In("none"), "a.drovik-replay")));
}

// A deep data folder: every duty works on paths past the old limit of 260 characters.
TYPED_TEST_P(FileStoreContract, PathsPastTheOldLimitWorkAsAnyOther) {
  if (!TypeParam::kLongPaths) GTEST_SKIP() << "no limit of 260 characters here";
  FileStore& files = this->store();
  std::string folder = this->In("deep");
  while (folder.size() < 300) folder = files.PathIn(folder, "a-folder-of-some-length");
  const std::string path = files.PathIn(folder, "drovik21.ini");
  const std::string replay = files.PathIn(folder, "run.drovik-replay");
  EXPECT_EQ(files.UpdateAtomically(path, 100, this->Put("deep")), "");
  EXPECT_EQ(this->setup.Get(path), "deep");
  EXPECT_TRUE(files.FileExists(path));
  EXPECT_EQ(files.ReadFile(path, 100).bytes, "deep");
  this->setup.Put(replay, "r");
  EXPECT_EQ(this->Listed(folder),
            (std::vector<std::string>{"drovik21.ini", "drovik21.ini.lock", "run.drovik-replay"}));
  EXPECT_TRUE(files.RemoveFile(replay));
  EXPECT_EQ(this->setup.Get(replay), std::nullopt);
  EXPECT_TRUE(files.RemoveFile(path));
  EXPECT_EQ(this->Listed(folder), std::vector<std::string>{});
}

REGISTER_TYPED_TEST_SUITE_P(FileStoreContract, AReadTellsMissingFromPresentAndStopsAtTheLimit,
                            WhatCannotBeReadIsToldWithAReasonAndLeftAsItIs,
                            AnUpdateReplacesTheWholeFileAndMakesItsFolders,
                            AChangeThatGivesNothingLeavesTheFileAsItIs,
                            ASecondUpdateWaitsForTheFirstAndBuildsOnIt,
                            AnUpdateThroughALinkWritesItsTargetAndKeepsTheLink,
                            AListingGivesTheFilesOfTheFolderAndNotItsFolders,
                            RemovingTakesThatFileOnlyAndFailsWhereNoneIs,
                            PathsPastTheOldLimitWorkAsAnyOther);

}  // namespace drovik::test
