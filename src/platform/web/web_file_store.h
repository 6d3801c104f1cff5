// The game's files in a browser: each file is one localStorage item, keyed by its name alone,
// holding one character per byte (codes 0 to 255), so that a score file moves between the browser
// and the desktop byte for byte.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace drovik::web {

// The folder the page names for its data; it only shows in messages, the key is the file's name.
inline constexpr const char* kStorageFolder = "localStorage";

class WebFileStore final : public FileStore {
 public:
  WebFileStore() : FileStore('/') {}

  std::optional<std::string> DataFolder() override { return kStorageFolder; }
  bool FileExists(const std::string& path) override;
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  // A read-modify-write of the item within one call of the page's single thread: nothing of this
  // page runs between the read and the write. A full or refused storage is a failed write.
  std::string UpdateAtomically(const std::string& path, size_t maxBytes,
                               const Change& change) override;

  // The item's key for a path: the file's name.
  static std::string KeyFor(const std::string& path);
};

}  // namespace drovik::web
