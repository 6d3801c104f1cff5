#include "platform/win32/win32_files.h"

#include "platform/win32/windows_api.h"
// After <windows.h>, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/read_bounded.h"
#include "platform/win32/utf16.h"

namespace drovik {

namespace {

using win32::ErrorText;
using win32::Utf16ToUtf8;
using win32::Utf8ToUtf16;

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates every missing level of `folder`. Levels that cannot be created (a drive root, a share)
// are passed over; only whether the whole folder exists at the end counts.
DWORD CreateFolders(const std::wstring& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && !IsSeparator(folder[at])) continue;
    const std::wstring level = folder.substr(0, at);
    if (level.back() == L':' || IsSeparator(level.back())) continue;
    CreateDirectoryW(level.c_str(), nullptr);
  }
  return IsFolder(folder) ? ERROR_SUCCESS : GetLastError();
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  bool Close() {
    if (!valid()) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The player's local application data folder, as the shell names it, else as the environment
// does; empty when neither does.
std::wstring LocalAppData() {
  std::wstring base;
  wchar_t* known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known))) base = known;
  CoTaskMemFree(known);
  if (base.empty()) {
    std::wstring value(MAX_PATH, L'\0');
    DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), MAX_PATH);
    if (length >= MAX_PATH) {
      value.resize(length);
      length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), length);
    }
    base = value.substr(0, length);
  }
  return base;
}

}  // namespace

Win32FileStore::Win32FileStore() : FileStore('\\') {
  const std::wstring base = LocalAppData();
  if (!base.empty()) dataFolder_ = PathIn(Utf16ToUtf8(base), "Drovik");
}

bool Win32FileStore::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileReadResult Win32FileStore::ReadFile(const std::string& path, size_t maxBytes) {
  Handle file(CreateFileW(Utf8ToUtf16(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                ? FileReadResult::Status::Missing
                : FileReadResult::Status::Unreadable,
            {}};
  }
  return ReadBounded(maxBytes, [&file](char* into, size_t size) -> std::optional<size_t> {
    DWORD read = 0;
    const auto want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!::ReadFile(file.get(), into, want, &read, nullptr)) return std::nullopt;
    return read;
  });
}

std::string Win32FileStore::WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::wstring target = Utf8ToUtf16(path);
  size_t cut = target.size();
  while (cut > 0 && !IsSeparator(target[cut - 1])) --cut;
  const std::wstring folder = target.substr(0, cut > 0 ? cut - 1 : 0);
  if (!folder.empty()) {
    const DWORD error = CreateFolders(folder);
    if (error != ERROR_SUCCESS)
      return "cannot create the folder " + Utf16ToUtf8(folder) + ": " + ErrorText(error);
  }

  // A name of our own beside the target, so the move stays on one volume.
  std::wstring temp;
  Handle file(INVALID_HANDLE_VALUE);
  for (unsigned attempt = 0; !file.valid(); ++attempt) {
    temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(attempt) + L".tmp";
    file.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = GetLastError();
    if (!file.valid() && (error != ERROR_FILE_EXISTS || attempt >= 100))
      return "cannot write in " + Utf16ToUtf8(folder) + ": " + ErrorText(error);
  }
  if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get()) || !file.Close()) {
    const DWORD error = GetLastError();
    file.Close();
    DeleteFileW(temp.c_str());
    return "cannot write " + path + ": " + ErrorText(error);
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    return "cannot replace " + path + ": " + ErrorText(error);
  }
  return {};
}

}  // namespace drovik

namespace drovik {

std::vector<std::string> Win32FileStore::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(Utf8ToUtf16(PathIn(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(Utf16ToUtf8(found.cFileName));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

bool Win32FileStore::RemoveFile(const std::string& path) {
  return ::DeleteFileW(Utf8ToUtf16(path).c_str()) != 0;
}

}  // namespace drovik
