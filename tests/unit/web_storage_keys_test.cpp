// Where the browser keeps each file: the score file under the key it always had, replays under
// keys that keep their folder, and a folder's listing that holds its own files only.
#if defined(__EMSCRIPTEN__)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/storage_keys.h"

namespace drovik::web {
namespace {

TEST(WebStorageKeysTest, AFileKeepsItsPathInTheDataFolderAsItsKey) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"localStorage/drovik21.ini", "drovik21.ini"},
      {"localStorage/replays/run-000001.drovik-replay", "replays/run-000001.drovik-replay"},
      {"localStorage/replays", "replays"},
      {"localStorage", ""},
      {"drovik21.ini", "drovik21.ini"},
      // Only the data folder itself is left out of a key, not a name that begins like it.
      {"localStorageX/drovik21.ini", "localStorageX/drovik21.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(StorageKey(c.path), c.key) << c.path;
}

TEST(WebStorageKeysTest, AFolderListsOnlyTheFilesDirectlyInIt) {
  const std::vector<std::string> keys = {"drovik21.ini",
                                         "replays/run-000002.drovik-replay",
                                         "replays/run-000001.drovik-replay",
                                         "replays/old/run-000009.drovik-replay",
                                         "replays/",
                                         "replaysX/run-000003.drovik-replay",
                                         "replays",
                                         "another page's item"};
  EXPECT_EQ(NamesInFolder(keys, "replays"),
            (std::vector<std::string>{"run-000002.drovik-replay", "run-000001.drovik-replay"}));
  EXPECT_EQ(NamesInFolder(keys, ""),
            (std::vector<std::string>{"drovik21.ini", "replays", "another page's item"}));
  EXPECT_TRUE(NamesInFolder(keys, "nothing").empty());
}

}  // namespace
}  // namespace drovik::web

#endif  // __EMSCRIPTEN__
