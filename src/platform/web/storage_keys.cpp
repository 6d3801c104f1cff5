/*
 * Maps paths to flat storage keys and finds a folder's direct files again by matching key
 * prefixes.
 */
#include "platform/web/storage_keys.h"

namespace drovik::web {

std::string StorageKey(std::string_view path) {
  if (path == kStorageFolder) return {};
  // The slash test leaves "localStorage2/a" whole, while "localStorage/replays/a" becomes
  // "replays/a".
  if (path.size() > kStorageFolder.size() && path.starts_with(kStorageFolder) &&
      path[kStorageFolder.size()] == '/')
    return std::string(path.substr(kStorageFolder.size() + 1));
  return std::string(path);
}

std::vector<std::string> NamesInFolder(const std::vector<std::string>& keys,
                                       std::string_view folderKey) {
  // The added slash keeps "replays2/a" out of "replays"; the data folder's empty prefix matches
  // top-level keys.
  const std::string prefix = folderKey.empty() ? std::string() : std::string(folderKey) + '/';
  std::vector<std::string> names;
  for (const std::string& key : keys) {
    if (key.size() <= prefix.size() || !key.starts_with(prefix)) continue;
    if (key.find('/', prefix.size()) != std::string::npos) continue;
    names.push_back(key.substr(prefix.size()));
  }
  return names;
}

}  // namespace drovik::web
