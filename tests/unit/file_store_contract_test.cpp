// The file store contract over the stores these unit tests run on: the test fake always, the
// POSIX store on the machine's file system, and the browser's store over its storage under node.
#include "support/file_store_contract.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "support/fake_platform.h"

#ifdef __EMSCRIPTEN__
#include <cstdint>
#include <cstdlib>

#include "platform/web/web_file_store.h"
#elif !defined(_WIN32)
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/posix/posix_file_store.h"
#include "support/game_fixture.h"
#endif

namespace drovik::test {
namespace {

// The fake's files are a map the tests reach directly; one thread, no links.
class FakeSetup {
 public:
  // The setups offer the same set of members, so that one typed suite can be built over each of
  // them.
  static constexpr bool kLongPaths = false;
  FileStore& store() { return fake_; }
  std::string Root() { return "/data"; }
  // Null tells the caller that this setup has no second store to offer over the same files.
  std::unique_ptr<FileStore> Another() { return nullptr; }
  // Put and Get work on the map directly, past the store's own methods, so a test can prepare or
  // inspect a file without relying on the code it checks.
  void Put(const std::string& path, const std::string& bytes) { fake_.files[path] = bytes; }
  std::optional<std::string> Get(const std::string& path) {
    const auto file = fake_.files.find(path);
    if (file == fake_.files.end()) return std::nullopt;
    return file->second;
  }
  // The reason is recorded under the path and the file's bytes stay as they are; true reports that
  // the failure could be arranged.
  bool MakeUnreadable(const std::string& path) {
    fake_.unreadable[path] = "permission denied";
    return true;
  }
  bool MakeLink(const std::string&, const std::string&) { return false; }
  bool IsLink(const std::string&) { return false; }

 private:
  FakePlatform fake_;
};

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)

namespace fs = std::filesystem;

// Keeps its files in a temporary folder of its own and reaches them through the standard library,
// so what Put and Get see is independent of the store.
class PosixSetup {
 public:
  static constexpr bool kLongPaths = false;
  FileStore& store() { return files_; }
  std::string Root() { return dir_.path(); }
  // A second, separate store object over the same folder, owned by the caller; it shares nothing
  // with files_ but the files themselves.
  std::unique_ptr<FileStore> Another() { return std::make_unique<PosixFileStore>(dir_.path()); }
  void Put(const std::string& path, const std::string& bytes) {
    // An output stream does not create folders: without this a path in a new subfolder would fail
    // to open and the bytes would be lost without an error.
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when Put returns.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::optional<std::string> Get(const std::string& path) {
    // A missing path and a folder both give no value. The check follows links, so a link to a file
    // reads as that file.
    if (!fs::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A folder where the file should be: permissions alone stop no one when the tests run as root.
  bool MakeUnreadable(const std::string& path) { return fs::create_directory(path); }
  // The system call takes the target first, the reverse of this method's order. The target need
  // not exist, but the call fails when something already stands at the link's path.
  bool MakeLink(const std::string& link, const std::string& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
  }
  // Looks at the path itself and not at what it points to, so a link whose target is gone still
  // counts.
  bool IsLink(const std::string& path) { return fs::is_symlink(path); }

 private:
  // Must be declared before files_, whose initializer reads its path; destruction runs the other
  // way, so the store goes before the folder.
  TempDir dir_;
  PosixFileStore files_{dir_.path()};
};

#endif

#ifdef __EMSCRIPTEN__

}  // namespace
}  // namespace drovik::test

// tests/support/test_storage_library.js
extern "C" {
void drovik_test_storage_clear();
void drovik_test_storage_put(const char* key, const char* bytes, int32_t length);
// Returns null when the key is absent; otherwise the caller owns the buffer and releases it with
// free. The length comes separately because the bytes may contain zeros.
char* drovik_test_storage_get(const char* key, int32_t* length);
void drovik_test_storage_refuse(const char* key);
}

namespace drovik::test {
namespace {

// The page's storage, reached as the browser keeps it; emptied for every test.
class WebSetup {
 public:
  static constexpr bool kLongPaths = false;
  // The storage outlives a setup object, so without this a test would start with the files of the
  // one before.
  WebSetup() { drovik_test_storage_clear(); }
  FileStore& store() { return files_; }
  std::string Root() { return *files_.DataFolder(); }
  std::unique_ptr<FileStore> Another() { return nullptr; }
  void Put(const std::string& path, const std::string& bytes) {
    drovik_test_storage_put(Key(path).c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  std::optional<std::string> Get(const std::string& path) {
    int32_t length = 0;
    char* bytes = drovik_test_storage_get(Key(path).c_str(), &length);
    if (bytes == nullptr) return std::nullopt;
    // Copied by length, so zero bytes survive, and before the buffer is freed.
    std::string file(bytes, static_cast<size_t>(length));
    std::free(bytes);
    return file;
  }
  bool MakeUnreadable(const std::string& path) {
    drovik_test_storage_refuse(Key(path).c_str());
    return true;
  }
  bool MakeLink(const std::string&, const std::string&) { return false; }
  bool IsLink(const std::string&) { return false; }

 private:
  // Uses the store's own mapping from path to key, so that the tests and the store always mean the
  // same item.
  static std::string Key(const std::string& path) { return web::WebFileStore::KeyFor(path); }

  web::WebFileStore files_;
};

#endif

using Setups = ::testing::Types<FakeSetup
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
                                ,
                                PosixSetup
#endif
#ifdef __EMSCRIPTEN__
                                ,
                                WebSetup
#endif
                                >;

// GoogleTest asks this class for the name of each type in the list, so a failure shows a name such
// as Stores/FileStoreContract/Posix in place of an index.
class SetupNames {
 public:
  template <class Setup>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<Setup, FakeSetup>) return "Fake";
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
    // The type exists only under the same platform condition, so the comparison has to sit inside
    // it to compile elsewhere.
    if constexpr (std::is_same_v<Setup, PosixSetup>) return "Posix";
#endif
#ifdef __EMSCRIPTEN__
    if constexpr (std::is_same_v<Setup, WebSetup>) return "Web";
#endif
    // Reached only by a type added to Setups without a name of its own above.
    return "Other";
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Stores, FileStoreContract, Setups, SetupNames);

}  // namespace
}  // namespace drovik::test
