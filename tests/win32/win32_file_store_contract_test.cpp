// The file store contract over the Win32 store on the real file API (or Wine's), paths past 260
// characters included.
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/utf16.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/windows_api.h"
#include "support/file_store_contract.h"
#include "support/game_fixture.h"

namespace drovik::test {
namespace {

// The files as the file API reaches them, in the extended form that lifts the old limit.
class Win32Setup {
 public:
  static constexpr bool kLongPaths = true;
  FileStore& store() { return files_; }
  std::string Root() { return temp_.path(); }
  std::unique_ptr<FileStore> Another() { return std::make_unique<Win32FileStore>(temp_.path()); }
  void Put(const std::string& path, const std::string& bytes) {
    const std::wstring wide = Wide(path);
    // Every missing folder on the way, after "\\?\C:\".
    for (size_t at = wide.find(L'\\', 7); at != std::wstring::npos; at = wide.find(L'\\', at + 1))
      CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }
  std::optional<std::string> Get(const std::string& path) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
      bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
  }
  // A folder where the file should be.
  bool MakeUnreadable(const std::string& path) {
    return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
  }
  // Wine 8 reports success for a link it did not make: only a reparse point counts.
  bool MakeLink(const std::string& link, const std::string& target) {
    return CreateSymbolicLinkW(win32::Utf8ToUtf16(link).c_str(), win32::Utf8ToUtf16(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
           IsLink(link);
  }
  bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

 private:
  static std::wstring Wide(const std::string& path) {
    return L"\\\\?\\" + win32::Utf8ToUtf16(path);
  }

  TempDir temp_;
  Win32FileStore files_{temp_.path()};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FileStoreContract, Win32Setup);

}  // namespace
}  // namespace drovik::test
