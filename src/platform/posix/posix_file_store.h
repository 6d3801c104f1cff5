// The game's files on a POSIX file system: the Qt backend's, the score tool's and, on Linux, the
// tests'. Paths are bytes, as the system keeps them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace drovik {

// The environment the data folder is found from; unset and empty are the same.
struct DataFolderEnvironment {
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
  std::optional<std::string> passwordHome;  // the user's home folder in the password database
};

// The game's data folder: $XDG_DATA_HOME when it is an absolute path (a relative one is ignored,
// as the XDG rules say), else $HOME/.local/share, else the home folder from the password
// database; then "drovik". Nothing when none of them names a folder.
std::optional<std::string> DataFolderFor(const DataFolderEnvironment& env);
// This process's environment and user; the password database is asked only without a HOME.
DataFolderEnvironment ProcessEnvironment();
inline std::optional<std::string> UserDataFolder() {
  return DataFolderFor(ProcessEnvironment());
}

class PosixFileStore final : public FileStore {
 public:
  explicit PosixFileStore(std::optional<std::string> dataFolder)
      : FileStore('/'), dataFolder_(std::move(dataFolder)) {}

  std::optional<std::string> DataFolder() override { return dataFolder_; }
  bool FileExists(const std::string& path) override;
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  // With flock on "<file>.lock"; writes a temporary file beside the final target, flushes it to
  // the disk, renames it over the target and flushes the folder.
  std::string UpdateAtomically(const std::string& path, size_t maxBytes,
                               const Change& change) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;

 private:
  std::optional<std::string> dataFolder_;
};

}  // namespace drovik
