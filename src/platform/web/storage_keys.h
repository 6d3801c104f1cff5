// Where the game's files stand in a browser's localStorage: one item a file, keyed by its path in
// the data folder ("drovik21.ini", "replays/run-000001.drovik-replay"), so that the score file
// keeps the key it always had and a folder's files share their folder's prefix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drovik::web {

// The data folder the page names; it only shows in messages and paths, never in a key.
inline constexpr std::string_view kStorageFolder = "localStorage";

// The item's key for a path: the path inside the data folder (the folder itself is ""); a path
// outside it is its own key.
std::string StorageKey(std::string_view path);

// The names of the files directly in the folder whose key is `folderKey`, among the item keys
// `keys`: not those of its sub-folders, not the folder's own.
std::vector<std::string> NamesInFolder(const std::vector<std::string>& keys,
                                       std::string_view folderKey);

}  // namespace drovik::web
