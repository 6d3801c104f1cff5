#include "platform/web/web_file_store.h"

#include <cstdlib>

#include "platform/web/web_library.h"

namespace drovik::web {

namespace {

// What the page's storage calls answer, as web_library.js gives it.
constexpr int kItemPresent = 0;
constexpr int kItemMissing = 1;

struct Item {
  int status = kItemMissing;
  std::string text;  // the bytes, or why the storage could not be used
};

Item ReadItem(const std::string& key) {
  char* data = nullptr;
  int32_t length = 0;
  Item item;
  item.status = drovik_js_storage_read(key.c_str(), &data, &length);
  if (data != nullptr) {
    item.text.assign(data, static_cast<size_t>(length));
    std::free(data);
  }
  return item;
}

}  // namespace

std::string WebFileStore::KeyFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WebFileStore::FileExists(const std::string& path) {
  // A storage that refuses to be read still counts as present, so that the read reports it.
  return ReadItem(KeyFor(path)).status != kItemMissing;
}

FileReadResult WebFileStore::ReadFile(const std::string& path, size_t maxBytes) {
  Item item = ReadItem(KeyFor(path));
  FileReadResult result;
  if (item.status == kItemMissing) {
    result.status = FileReadResult::Status::Missing;
  } else if (item.status != kItemPresent) {
    result.status = FileReadResult::Status::Unreadable;
    result.why = std::move(item.text);
  } else if (item.text.size() > maxBytes) {
    result.status = FileReadResult::Status::TooLarge;
  } else {
    result.bytes = std::move(item.text);
  }
  return result;
}

std::string WebFileStore::UpdateAtomically(const std::string& path, size_t maxBytes,
                                           const Change& change) {
  const std::string key = KeyFor(path);
  const std::optional<std::string> next = change(ReadFile(path, maxBytes));
  if (!next) return {};
  char* why =
      drovik_js_storage_write(key.c_str(), next->data(), static_cast<int32_t>(next->size()));
  if (why == nullptr) return {};
  std::string reason(why);
  std::free(why);
  return reason;
}

}  // namespace drovik::web
