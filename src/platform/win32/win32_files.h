// The game's files on Windows. Paths are UTF-8 and either separator may appear in them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  // Writes a temporary file beside `path`, flushes it to the disk and moves it over `path`.
  std::string WriteFileAtomically(const std::string& path, std::string_view bytes) override;
  // FindFirstFileW over "<folder>\\*" and DeleteFileW: the replays folder's housekeeping.
  std::vector<std::string> ListFolder(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;

 private:
  std::optional<std::string> dataFolder_;
};

}  // namespace drovik
