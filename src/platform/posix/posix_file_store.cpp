#include "platform/posix/posix_file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/read_bounded.h"

namespace drovik {

namespace {

std::string ErrnoText(int error) {
  return std::strerror(error);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> PasswordHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
    return std::nullopt;
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> DataFolderFor(const DataFolderEnvironment& env) {
  constexpr std::string_view kFolder = "/drovik";
  const auto named = [](const std::optional<std::string>& value) {
    return value && !value->empty();
  };
  if (named(env.xdgDataHome) && env.xdgDataHome->front() == '/')
    return *env.xdgDataHome + std::string(kFolder);
  if (named(env.home)) return *env.home + "/.local/share" + std::string(kFolder);
  if (named(env.passwordHome)) return *env.passwordHome + "/.local/share" + std::string(kFolder);
  return std::nullopt;
}

DataFolderEnvironment ProcessEnvironment() {
  DataFolderEnvironment env{Variable("XDG_DATA_HOME"), Variable("HOME"), std::nullopt};
  if (!env.home) env.passwordHome = PasswordHome();
  return env;
}

bool PosixFileStore::FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

FileReadResult PosixFileStore::ReadFile(const std::string& path, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {errno == ENOENT ? FileReadResult::Status::Missing : FileReadResult::Status::Unreadable,
            {}};
  FileReadResult result =
      ReadBounded(maxBytes, [fd](char* into, size_t size) -> std::optional<size_t> {
        for (;;) {
          const ssize_t n = ::read(fd, into, size);
          if (n >= 0) return static_cast<size_t>(n);
          if (errno != EINTR) return std::nullopt;
        }
      });
  ::close(fd);
  return result;
}

std::string PosixFileStore::WriteFileAtomically(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return "cannot create the folder " + folder.string() + ": " + ec.message();
  }
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot write in " + folder.string() + ": " + ErrnoText(errno);
  ::fchmod(fd, 0644);
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    std::string why = ErrnoText(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return "cannot write " + path + ": " + why;
  }
  if (::close(fd) != 0) {
    std::string why = ErrnoText(errno);
    ::unlink(temp.c_str());
    return "cannot write " + path + ": " + why;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::string why = ErrnoText(errno);
    ::unlink(temp.c_str());
    return "cannot replace " + path + ": " + why;
  }
  // Make the rename itself durable.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace drovik
