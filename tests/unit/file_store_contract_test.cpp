// The file store contract over the stores these unit tests run on: the test fake always, the
// POSIX store on the machine's file system, and the browser's store over its storage under node.
#include "support/file_store_contract.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "support/fake_platform.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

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
  static constexpr bool kLongPaths = false;
  FileStore& store() { return fake_; }
  std::string Root() { return "/data"; }
  std::unique_ptr<FileStore> Another() { return nullptr; }
  void Put(const std::string& path, const std::string& bytes) { fake_.files[path] = bytes; }
  std::optional<std::string> Get(const std::string& path) {
    const auto file = fake_.files.find(path);
    if (file == fake_.files.end()) return std::nullopt;
    return file->second;
  }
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

class PosixSetup {
 public:
  static constexpr bool kLongPaths = false;
  FileStore& store() { return files_; }
  std::string Root() { return dir_.path(); }
  std::unique_ptr<FileStore> Another() { return std::make_unique<PosixFileStore>(dir_.path()); }
  void Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::optional<std::string> Get(const std::string& path) {
    if (!fs::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A folder where the file should be: permissions alone stop no one when the tests run as root.
  bool MakeUnreadable(const std::string& path) { return fs::create_directory(path); }
  bool MakeLink(const std::string& link, const std::string& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
  }
  bool IsLink(const std::string& path) { return fs::is_symlink(path); }

 private:
  TempDir dir_;
  PosixFileStore files_{dir_.path()};
};

#endif

#ifdef __EMSCRIPTEN__

// The page's storage, reached as the browser keeps it; emptied for every test.
class WebSetup {
 public:
  static constexpr bool kLongPaths = false;
  WebSetup() { EM_ASM(localStorage.clear()); }
  FileStore& store() { return files_; }
  std::string Root() { return *files_.DataFolder(); }
  std::unique_ptr<FileStore> Another() { return nullptr; }
  void Put(const std::string& path, const std::string& bytes) {
    // One character a byte, as the page keeps a file.
    EM_ASM(
        {
          var text = '';
          for (var i = 0; i < $2; ++i) text += String.fromCharCode(HEAPU8[$1 + i]);
          localStorage.setItem(UTF8ToString($0), text);
        },
        web::WebFileStore::KeyFor(path).c_str(), bytes.data(), bytes.size());
  }
  std::optional<std::string> Get(const std::string& path) {
    char* text = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT(
        {
          var text = localStorage.getItem(UTF8ToString($0));
          if (text == = null) return 0;
          var at = _malloc(text.length + 1);
          for (var i = 0; i < text.length; ++i) HEAPU8[at + i] = text.charCodeAt(i);
          HEAPU8[at + text.length] = 0;
          return at;
        },
        web::WebFileStore::KeyFor(path).c_str())));
    if (text == nullptr) return std::nullopt;
    std::string bytes(text);
    std::free(text);
    return bytes;
  }
  bool MakeUnreadable(const std::string& path) {
    EM_ASM(localStorage.refuse(UTF8ToString($0)), web::WebFileStore::KeyFor(path).c_str());
    return true;
  }
  bool MakeLink(const std::string&, const std::string&) { return false; }
  bool IsLink(const std::string&) { return false; }

 private:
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

class SetupNames {
 public:
  template <class Setup>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<Setup, FakeSetup>) return "Fake";
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
    if constexpr (std::is_same_v<Setup, PosixSetup>) return "Posix";
#endif
#ifdef __EMSCRIPTEN__
    if constexpr (std::is_same_v<Setup, WebSetup>) return "Web";
#endif
    return "Other";
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Stores, FileStoreContract, Setups, SetupNames);

}  // namespace
}  // namespace drovik::test
