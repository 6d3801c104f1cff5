#include "platform/web/web_file_store.h"

#include <algorithm>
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

// Nothing on success, else why the item could not be written.
std::string WriteItem(const std::string& key, const std::string& bytes) {
  char* why =
      drovik_js_storage_write(key.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
  if (why == nullptr) return {};
  std::string reason(why);
  std::free(why);
  return reason;
}

std::vector<std::string> AllKeys() {
  char* data = nullptr;
  const int32_t length = drovik_js_storage_keys(&data);
  std::vector<std::string> keys;
  if (data == nullptr) return keys;
  // Each key ends with a zero byte.
  for (const char *at = data, *end = data + length; at < end; at += keys.back().size() + 1)
    keys.emplace_back(at);
  std::free(data);
  return keys;
}

}  // namespace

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
  // Another window of the page may be between its read and its write of the same item: the Web
  // Lock makes this change wait for its end, and the change reads what that window wrote.
  const bool locked = drovik_js_lock_item(KeyFor(path).c_str()) != 0;
  const std::optional<std::string> next = change(ReadFile(path, maxBytes));
  std::string why = next ? WriteMakingRoom(KeyFor(path), *next) : std::string();
  if (locked) drovik_js_unlock_item();
  return why;
}

std::string WebFileStore::WriteMakingRoom(const std::string& key, const std::string& bytes) {
  std::string why = WriteItem(key, bytes);
  if (why.empty() || !givingWay_) return why;
  // A file that gives way makes no room for another of its folder.
  const std::string folderKey = KeyFor(*givingWay_);
  if (folderKey.empty() || key.starts_with(folderKey + '/')) return why;
  std::vector<std::string> names = ListFolder(*givingWay_);
  while (!why.empty() && !names.empty()) {
    const auto first = std::min_element(names.begin(), names.end());
    if (!RemoveFile(PathIn(*givingWay_, *first))) break;
    names.erase(first);
    why = WriteItem(key, bytes);
  }
  return why;
}

std::vector<std::string> WebFileStore::ListFolder(const std::string& folder) {
  return NamesInFolder(AllKeys(), KeyFor(folder));
}

bool WebFileStore::RemoveFile(const std::string& path) {
  return drovik_js_storage_remove(KeyFor(path).c_str()) != 0;
}

}  // namespace drovik::web
