#include "platform/win32/win32_files.h"

#include "platform/win32/windows_api.h"
// After <windows.h>, which they need.
#include <knownfolders.h>
#include <shlobj.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "platform/read_bounded.h"
#include "platform/temporary_file_name.h"
#include "platform/win32/utf16.h"

namespace drovik {

namespace {

// Beside every file the store updates stands its lock, named after it.
constexpr const wchar_t* kLockSuffix = L".lock";

using win32::ErrorText;
using win32::Utf16ToUtf8;
using win32::Utf8ToUtf16;

// The longest path the file API takes in its extended form, and the longest name of one file or
// folder that any Windows file system keeps.
constexpr size_t kMaxPath = 32767;
constexpr size_t kMaxName = 255;
// A temporary file untouched this long belongs to no save still running: 5 minutes, in the
// 100-nanosecond steps of a FILETIME.
constexpr ULONGLONG kLeftoverAge = 5ULL * 60 * 10'000'000;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Where the last name of a path starts.
size_t NameStart(const std::wstring& path) {
  size_t cut = path.size();
  while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
  return cut;
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t cut = NameStart(path);
  return path.substr(0, cut > 0 ? cut - 1 : 0);
}

// `path` made whole from the current folder, "." and ".." gone, every separator a backslash; as
// it is when the system cannot do that.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    const bool fits = length < full.size();
    full.resize(length);
    if (fits) return full;
  }
}

// A path as the player reads it: without the "\\?\" that lifts the limit of 260 characters.
std::wstring PlainPath(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
  return path;
}

// A path in the form that every call of the file API gets: whole, and extended ("\\?\C:\...",
// "\\?\UNC\server\share\...") so that a deep data folder works as any other; a device
// ("\\.\NUL") stays as it is. Nothing when the path is longer than Windows allows at all.
std::optional<std::wstring> ApiPath(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  std::wstring api;
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
    api = full;
  } else if (StartsWith(full, L"\\\\")) {
    api = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    api = L"\\\\?\\" + full;
  }
  if (api.size() >= kMaxPath) return std::nullopt;
  size_t name = 0;
  for (wchar_t c : api) {
    name = c == L'\\' ? 0 : name + 1;
    if (name > kMaxName) return std::nullopt;
  }
  return api;
}

std::string TooLongText() {
  return ErrorText(ERROR_FILENAME_EXCED_RANGE);
}

bool IsFolder(const std::wstring& path) {
  const std::optional<std::wstring> api = ApiPath(path);
  const DWORD attributes = api ? GetFileAttributesW(api->c_str()) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates every missing level of `folder`, a whole path. Levels that cannot be created (a drive
// root, a share) are passed over; only whether the whole folder exists at the end counts.
DWORD CreateFolders(const std::wstring& folder) {
  DWORD error = ERROR_PATH_NOT_FOUND;
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && !IsSeparator(folder[at])) continue;
    const std::wstring level = folder.substr(0, at);
    if (level.back() == L':' || IsSeparator(level.back())) continue;
    const std::optional<std::wstring> api = ApiPath(level);
    if (!api) return ERROR_FILENAME_EXCED_RANGE;
    if (!CreateDirectoryW(api->c_str(), nullptr)) error = GetLastError();
  }
  return IsFolder(folder) ? ERROR_SUCCESS : error;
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

FileReadResult Unreadable(std::string why) {
  return {FileReadResult::Status::Unreadable, {}, std::move(why)};
}

// The size the system gives for a file, as far as it can be held.
size_t Size(const BY_HANDLE_FILE_INFORMATION& info) {
  const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX));
}

FileReadResult ReadAt(const std::wstring& path, size_t maxBytes) {
  const std::optional<std::wstring> api = ApiPath(path);
  if (!api) return Unreadable(TooLongText());
  // Opening waits for nothing (a pipe without a free end fails at once), and nothing is read
  // before the handle is known to be a file on a disk: a pipe or a device may never answer. A
  // folder opens too, to be told apart from a file the player may not read. A pipe's server may
  // learn who opened it, but never act as the player.
  Handle file(CreateFileW(api->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN |
                              SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                          nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return {FileReadResult::Status::Missing, {}, {}};
    return Unreadable(ErrorText(error));
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return Unreadable("it is not a regular file");
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return Unreadable(ErrorText(GetLastError()));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Unreadable("it is a folder");
  DWORD error = ERROR_SUCCESS;
  FileReadResult result = ReadBounded(
      maxBytes, Size(info), [&file, &error](char* into, size_t size) -> std::optional<size_t> {
        DWORD read = 0;
        const auto want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!::ReadFile(file.get(), into, want, &read, nullptr)) {
          error = GetLastError();
          return std::nullopt;
        }
        return read;
      });
  if (result.status == FileReadResult::Status::Unreadable) result.why = ErrorText(error);
  return result;
}

// The name Windows finally gives an open file, linked folders on the way resolved.
std::optional<std::wstring> FinalName(HANDLE file) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    const bool fits = length < name.size();
    name.resize(length);
    if (fits) return PlainPath(name);
  }
}

// Where the symbolic link open as `link` (at `linkPath`) points, from its reparse data: the tag
// (4 bytes), the data's length and 2 reserved bytes, the offset and length in bytes of the
// substitute name and of the print name (2 bytes each), the flags (4), then the names. Nothing
// for any other kind of reparse point.
std::optional<std::wstring> LinkTarget(HANDLE link, const std::wstring& linkPath) {
  constexpr size_t kNames = 20;
  std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                       static_cast<DWORD>(data.size()), &size, nullptr) ||
      size < kNames)
    return std::nullopt;
  uint32_t tag = 0, flags = 0;
  uint16_t offset = 0, length = 0;
  std::memcpy(&tag, data.data(), sizeof tag);
  std::memcpy(&offset, data.data() + 8, sizeof offset);
  std::memcpy(&length, data.data() + 10, sizeof length);
  std::memcpy(&flags, data.data() + 16, sizeof flags);
  if (tag != IO_REPARSE_TAG_SYMLINK || length == 0 || kNames + offset + length > size)
    return std::nullopt;
  std::wstring target(length / sizeof(wchar_t), L'\0');
  std::memcpy(target.data(), data.data() + kNames + offset, target.size() * sizeof(wchar_t));
  if ((flags & SYMLINK_FLAG_RELATIVE) != 0) return FullPath(FolderOf(linkPath) + L"\\" + target);
  // An absolute target is a path of the system's own namespace: "\??\C:\x" is "C:\x".
  if (StartsWith(target, L"\\??\\")) return PlainPath(L"\\\\?\\" + target.substr(4));
  return target;
}

// The file a whole path finally names: symbolic links are followed (also to a target that does
// not exist yet), so that a save replaces the target and leaves the link in place, and every game
// locks the same file however it reaches it.
std::wstring FinalTarget(std::wstring path) {
  for (int hops = 0; hops < 40; ++hops) {
    const std::optional<std::wstring> api = ApiPath(path);
    if (!api) return path;
    const Handle file(
        CreateFileW(api->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return path;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool reparse = GetFileInformationByHandle(file.get(), &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const std::optional<std::wstring> next = reparse ? LinkTarget(file.get(), path) : std::nullopt;
    if (!next) return FinalName(file.get()).value_or(path);
    path = *next;
  }
  return path;
}

// Windows is case-blind in names.
bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The process that wrote `file`, when it is one of this store's temporary files for the file
// `name`: "<name>.<process id>.XXXXXX".
std::optional<DWORD> WriterOf(std::wstring_view file, std::wstring_view name) {
  if (file.size() <= name.size() || !SameName(file.substr(0, name.size()), name) ||
      file[name.size()] != L'.')
    return std::nullopt;
  return TemporaryFileWriter(file.substr(name.size() + 1));
}

// Whether the process `pid` has ended: Windows knows no process of that id any more, or it has
// an exit code. This process's own temporary files are never in use outside the lock.
bool WriterGone(DWORD pid) {
  if (pid == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

ULONGLONG Ticks(const FILETIME& time) {
  return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Removes the temporary files of saves that died. Under the lock no other writer can be using
// one, but a program that saves without it (an older build) may, so only those of ended
// processes or older than a few minutes go. Nothing else in the folder is touched.
void RemoveLeftovers(const std::wstring& folder, const std::wstring& name) {
  const std::optional<std::wstring> pattern = ApiPath(folder + L"\\" + name + L".*");
  if (!pattern) return;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  do {
    const std::optional<DWORD> writer = WriterOf(found.cFileName, name);
    if (!writer ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      continue;
    const ULONGLONG written = Ticks(found.ftLastWriteTime);
    const bool old = Ticks(now) > written && Ticks(now) - written > kLeftoverAge;
    if (!old && !WriterGone(*writer)) continue;
    if (const std::optional<std::wstring> file = ApiPath(folder + L"\\" + found.cFileName))
      DeleteFileW(file->c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The random end of a temporary file's name; the process id before it keeps processes apart.
std::wstring RandomTag() {
  static constexpr std::wstring_view kLetters = L"abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random([] {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::mt19937::result_type>(now.QuadPart ^ GetCurrentThreadId());
  }());
  std::wstring tag;
  for (size_t i = 0; i < kTemporaryTagLength; ++i) tag += kLetters[random() % kLetters.size()];
  return tag;
}

// The part of a save that runs under the lock: read, ask, write beside, replace.
std::string ChangeUnderLock(const std::wstring& target, size_t maxBytes,
                            const FileStore::Change& change) {
  const std::optional<std::string> bytes = change(ReadAt(target, maxBytes));
  if (!bytes) return {};
  const std::wstring folder = FolderOf(target);
  const std::string shown = Utf16ToUtf8(target);
  RemoveLeftovers(folder, target.substr(NameStart(target)));
  const std::optional<std::wstring> targetApi = ApiPath(target);
  if (!targetApi) return "cannot write " + shown + ": " + TooLongText();

  // A name of our own beside the target, so that the move stays on one volume.
  std::wstring temp;
  Handle file(INVALID_HANDLE_VALUE);
  for (int attempt = 0; !file.valid(); ++attempt) {
    const std::optional<std::wstring> api =
        ApiPath(target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + RandomTag());
    if (!api) return "cannot write in " + Utf16ToUtf8(folder) + ": " + TooLongText();
    temp = *api;
    file.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = GetLastError();
    if (!file.valid() && (error != ERROR_FILE_EXISTS || attempt >= 100))
      return "cannot write in " + Utf16ToUtf8(folder) + ": " + ErrorText(error);
  }
  const auto fail = [&](const std::string& what, DWORD error) {
    file.Close();
    DeleteFileW(temp.c_str());
    return what + ": " + ErrorText(error);
  };
  if (!WriteAll(file.get(), *bytes) || !FlushFileBuffers(file.get()))
    return fail("cannot write " + shown, GetLastError());
  if (!file.Close()) return fail("cannot write " + shown, GetLastError());

  const DWORD existing = GetFileAttributesW(targetApi->c_str());
  const bool replacing =
      existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // A hidden or system file stays one. ReplaceFileW carries that over itself on Windows, but not
  // under Wine; set beforehand, it holds on both.
  const DWORD carried = replacing ? existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                                  : 0;
  if (carried != 0) SetFileAttributesW(temp.c_str(), carried);
  // ReplaceFileW keeps what was set on the file: its attributes, its security, its creation
  // time. What a file system cannot carry over does not stop the save.
  if (replacing && ReplaceFileW(targetApi->c_str(), temp.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return {};
  const DWORD error = replacing ? GetLastError() : ERROR_FILE_NOT_FOUND;
  // Gone meanwhile, or moved aside with the new content still beside it: the move finishes.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
    return fail("cannot replace " + shown, error);
  if (!MoveFileExW(temp.c_str(), targetApi->c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail("cannot replace " + shown, GetLastError());
  return {};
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
  const std::optional<std::wstring> api = ApiPath(Utf8ToUtf16(path));
  // A path too long to look at is left to the reading, which says why.
  if (!api) return true;
  DWORD attributes = GetFileAttributesW(api->c_str());
  DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link's own attributes say nothing of what it leads to; that is looked at through it.
    const Handle target(CreateFileW(api->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = target.valid() && GetFileInformationByHandle(target.get(), &info);
    attributes = known ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    error = known ? ERROR_SUCCESS : GetLastError();
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // Only "nothing there" means no file; anything else is left to the reading, which says why.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

FileReadResult Win32FileStore::ReadFile(const std::string& path, size_t maxBytes) {
  return ReadAt(Utf8ToUtf16(path), maxBytes);
}

std::string Win32FileStore::UpdateAtomically(const std::string& path, size_t maxBytes,
                                             const Change& change) {
  const std::wstring target = FinalTarget(FullPath(Utf8ToUtf16(path)));
  // The longest name a save makes beside the file is a temporary one with a process id of ten
  // digits; when that one is too long, nothing is made, not even the folders.
  if (!ApiPath(target + L"." + std::wstring(10, L'0') + L"." +
               std::wstring(kTemporaryTagLength, L'x')))
    return "cannot write " + Utf16ToUtf8(target) + ": " + TooLongText();
  const std::wstring folder = FolderOf(target);
  if (!folder.empty()) {
    const DWORD error = CreateFolders(folder);
    if (error != ERROR_SUCCESS)
      return "cannot create the folder " + Utf16ToUtf8(folder) + ": " + ErrorText(error);
  }

  // Every game saving this file takes the same lock, beside it; it is never removed, so that two
  // games can never hold locks on two different files of the same name. Reading is access enough
  // to lock, and a lock file someone made read-only still serves.
  const std::wstring lockPath = target + kLockSuffix;
  const Handle lock(CreateFileW(ApiPath(lockPath).value_or(lockPath).c_str(), GENERIC_READ,
                                kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!lock.valid())
    return "cannot lock " + Utf16ToUtf8(lockPath) + ": " + ErrorText(GetLastError());
  // Only a file on a disk is locked: a pipe or a device may never answer.
  if (GetFileType(lock.get()) != FILE_TYPE_DISK)
    return "cannot lock " + Utf16ToUtf8(lockPath) + ": it is not a regular file";
  OVERLAPPED whole{};
  // On a handle opened for waiting, LockFileEx returns only once the lock is held.
  if (!LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
    return "cannot lock " + Utf16ToUtf8(lockPath) + ": " + ErrorText(GetLastError());
  // Should `change` throw, closing the handle releases the lock.
  const std::string why = ChangeUnderLock(target, maxBytes, change);
  UnlockFileEx(lock.get(), 0, MAXDWORD, MAXDWORD, &whole);
  return why;
}

}  // namespace drovik

namespace drovik {

std::vector<std::string> Win32FileStore::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  const std::optional<std::wstring> api = ApiPath(Utf8ToUtf16(folder));
  if (!api) return names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW((*api + L"\\*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(Utf16ToUtf8(found.cFileName));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

bool Win32FileStore::RemoveFile(const std::string& path) {
  const std::optional<std::wstring> api = ApiPath(Utf8ToUtf16(path));
  if (!api || ::DeleteFileW(api->c_str()) == 0) return false;
  // The lock is only ever held during an update of the file; with the file gone none is due.
  ::DeleteFileW((*api + kLockSuffix).c_str());
  return true;
}

}  // namespace drovik
