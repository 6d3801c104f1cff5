// The game's files on Windows. Paths are UTF-8 and either separator may appear in them; a path
// longer than the old limit of 260 characters works as any other.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace drovik {

class Win32FileStore final : public FileStore {
 public:
  // The player's data folder, %LOCALAPPDATA%\Drovik: the Windows directory is not writable by a
  // player on current Windows, so the scores live in the player's local application data, in a
  // folder of the game's own.
  Win32FileStore();
  // Over a data folder of the caller's choosing.
  explicit Win32FileStore(std::optional<std::string> dataFolder)
      : FileStore('\\'), dataFolder_(std::move(dataFolder)) {}

  std::optional<std::string> DataFolder() override { return dataFolder_; }
  bool FileExists(const std::string& path) override;
  // Only a file on a disk is read: a pipe or a device is refused before anything waits on it.
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  // Under LockFileEx on "<file>.lock" beside the file a symbolic link finally names; the new
  // content goes to a temporary file beside it, is flushed, and replaces the file with
  // ReplaceFileW, which keeps its attributes and security.
  std::string UpdateAtomically(const std::string& path, size_t maxBytes,
                               const Change& change) override;
  // FindFirstFileW over "<folder>\\*" and DeleteFileW: the replays folder's housekeeping.
  std::vector<std::string> ListFolder(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;

 private:
  std::optional<std::string> dataFolder_;
};

}  // namespace drovik
