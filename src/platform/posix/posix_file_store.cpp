#include "platform/posix/posix_file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/read_bounded.h"
#include "platform/temporary_file_name.h"

namespace drovik {

namespace {

// Beside every file the store updates stands its lock, named after it.
constexpr const char* kLockSuffix = ".lock";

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
  if (::stat(path.c_str(), &info) == 0) return !S_ISDIR(info.st_mode);
  // Only "nothing there" means no file; a path the system cannot look at (too long, a folder
  // without permission) is left to the reading, which says why.
  return errno != ENOENT && errno != ENOTDIR;
}

FileReadResult PosixFileStore::ReadFile(const std::string& path, size_t maxBytes) {
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {FileReadResult::Status::Missing, {}, {}};
    return {FileReadResult::Status::Unreadable, {}, ErrnoText(errno)};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string why = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
    ::close(fd);
    return {FileReadResult::Status::Unreadable, {}, why};
  }
  int error = 0;
  FileReadResult result =
      ReadBounded(maxBytes, static_cast<size_t>(info.st_size),
                  [fd, &error](char* into, size_t size) -> std::optional<size_t> {
                    for (;;) {
                      const ssize_t n = ::read(fd, into, size);
                      if (n >= 0) return static_cast<size_t>(n);
                      if (errno != EINTR) {
                        error = errno;
                        return std::nullopt;
                      }
                    }
                  });
  ::close(fd);
  if (result.status == FileReadResult::Status::Unreadable) result.why = ErrnoText(error);
  return result;
}

namespace {

namespace fs = std::filesystem;

// A file descriptor closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The file a path finally names, following symbolic links (also to a target that does not exist
// yet), so that a save replaces the target and leaves the link in place.
std::string FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return current;
    target.resize(static_cast<size_t>(n));
    current = target.front() == '/' ? target : (fs::path(current).parent_path() / target).string();
  }
  return current;
}

// The temporary files of this store are named "<file>.<pid>.XXXXXX". One left by a writer that
// died is removed: under the lock no other writer can be using one, but a process that saves
// without it (an older build) may, so only those of dead processes or older than a few minutes
// go. Nothing else in the folder is touched.
void RemoveLeftovers(const fs::path& folder, const std::string& name) {
  const std::string prefix = name + ".";
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) != 0) continue;
    const std::optional<uint32_t> pid =
        TemporaryFileWriter(std::string_view(file).substr(prefix.size()));
    // Never 0 or a negative one, which kill() takes for a group of processes.
    if (!pid || *pid == 0 || *pid > static_cast<uint32_t>(std::numeric_limits<pid_t>::max()))
      continue;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    const auto writer = static_cast<pid_t>(*pid);
    const bool writerGone = writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH);
    const auto written = entry.last_write_time(ec);
    const bool old = !ec && now - written > std::chrono::minutes(5);
    if (writerGone || old) fs::remove(entry.path(), ec);
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace

std::string PosixFileStore::UpdateAtomically(const std::string& path, size_t maxBytes,
                                             const Change& change) {
  const std::string target = FinalTarget(path);
  const fs::path folder = fs::path(target).parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return "cannot create the folder " + folder.string() + ": " + ec.message();
  }

  // Every game saving this file takes the same lock, beside it; it is never removed, so that two
  // games can never hold locks on two different files of the same name.
  const std::string lockPath = target + kLockSuffix;
  // Read-only is enough for flock, and works on a lock file another user made. Non-blocking, as
  // the file itself is read: a FIFO put there would otherwise hold the game at its open for good.
  const Descriptor lock(
      ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
  if (lock.get() < 0) return "cannot lock " + lockPath + ": " + ErrnoText(errno);
  struct stat lockInfo {};
  if (::fstat(lock.get(), &lockInfo) != 0)
    return "cannot lock " + lockPath + ": " + ErrnoText(errno);
  if (!S_ISREG(lockInfo.st_mode)) return "cannot lock " + lockPath + ": it is not a regular file";
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return "cannot lock " + lockPath + ": " + ErrnoText(errno);
  }

  const FileReadResult now = ReadFile(target, maxBytes);
  const std::optional<std::string> bytes = change(now);
  if (!bytes) return {};

  RemoveLeftovers(folder.empty() ? fs::path(".") : folder, fs::path(target).filename().string());
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                          ? existing.st_mode & 07777
                          : NewFileMode();
  static_assert(kTemporaryTagLength == 6, "mkstemp makes six letters or digits");
  std::string temp = target + "." + std::to_string(::getpid()) + ".XXXXXX";
  Descriptor out(::mkstemp(temp.data()));
  if (out.get() < 0) return "cannot write in " + folder.string() + ": " + ErrnoText(errno);
  const auto fail = [&](const std::string& what) {
    const std::string why = what + ": " + ErrnoText(errno);
    ::unlink(temp.c_str());
    return why;
  };
  if (::fchmod(out.get(), mode) != 0) return fail("cannot write " + target);
  if (!WriteAll(out.get(), *bytes) || ::fsync(out.get()) != 0)
    return fail("cannot write " + target);
  if (::close(out.release()) != 0) return fail("cannot write " + target);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot replace " + target);
  // Make the rename itself durable: the new name must survive a power cut.
  const Descriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace drovik

namespace drovik {

std::vector<std::string> PosixFileStore::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) names.push_back(it->path().filename().string());
  }
  return names;
}

bool PosixFileStore::RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return false;
  // The lock is only ever held during an update of the file; with the file gone none is due.
  ::unlink((path + kLockSuffix).c_str());
  return true;
}

}  // namespace drovik
