/*
 * Checks for, reads and replaces whole files through POSIX calls, handing failures back as values:
 * a read gives a status with its bytes, a write gives a message that is empty on success. New
 * content is built in a temporary file and takes the target's name only once it is flushed and
 * closed. No lock is taken, so of two writers the last rename wins.
 */
#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace drovik {

namespace {

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// One write may take only part of the bytes: if 4 of 10 go out, the next round sends the other 6.
// On false, errno still holds the reason.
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

}  // namespace

bool PosixFileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

FileReadResult PosixReadFile(const std::string& path, size_t maxBytes) {
  FileReadResult result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.status =
        errno == ENOENT ? FileReadResult::Status::Missing : FileReadResult::Status::Unreadable;
    return result;
  }
  // Read one byte past the limit so that an over-long file is told apart from one that fits.
  result.bytes.resize(maxBytes + 1);
  size_t got = 0;
  while (got < result.bytes.size()) {
    ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      result.status = FileReadResult::Status::Unreadable;
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // With maxBytes 100 the buffer holds 101: a file of 100 bytes passes, one of 101 or more fills
  // it and ends here.
  if (got > maxBytes) {
    result.status = FileReadResult::Status::TooLarge;
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(got);
  return result;
}

std::string PosixWriteFileAtomically(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return "cannot create the folder " + folder.string() + ": " + ec.message();
  }
  // Beside the target, so that the rename stays within one file system; mkstemp puts the real name
  // into this string.
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot write in " + folder.string() + ": " + ErrnoText(errno);
  ::fchmod(fd, 0644);
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    // Taken before close and unlink, which may overwrite errno.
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
