// The game's files in a browser: each file is one localStorage item, keyed by its path in the data
// folder (storage_keys.h), holding one character per byte (codes 0 to 255), so that a file moves
// between the browser and the desktop byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/web/storage_keys.h"

namespace drovik::web {

class WebFileStore final : public FileStore {
 public:
  WebFileStore() : FileStore('/') {}

  std::optional<std::string> DataFolder() override { return std::string(kStorageFolder); }
  bool FileExists(const std::string& path) override;
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  // A read-modify-write of the item under a Web Lock on it, which every window of the page takes
  // for its changes: no other window writes between the read and the write, and nothing else of
  // this page runs there (its one thread is in this call). A full or refused storage is a failed
  // write.
  std::string UpdateAtomically(const std::string& path, size_t maxBytes,
                               const Change& change) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;

  // The files in `folder` give way to every other file: when the storage has no room for another
  // file's write, they are removed one at a time, in the order of their names, until it has.
  void GiveWay(const std::string& folder) { givingWay_ = folder; }

  // The item's key for a path.
  static std::string KeyFor(const std::string& path) { return StorageKey(path); }

 private:
  // The other file's write, with the files that give way removed as long as it fails.
  std::string WriteMakingRoom(const std::string& key, const std::string& bytes);

  std::optional<std::string> givingWay_;
};

}  // namespace drovik::web
