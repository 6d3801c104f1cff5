// The score file's storage on a POSIX file system, shared by the Qt backend and the test fake.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace drovik {

bool PosixFileExists(const std::string& path);
FileReadResult PosixReadFile(const std::string& path, size_t maxBytes);
// Writes a temporary file beside `path`, flushes it to the disk and renames it over `path`.
std::string PosixWriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace drovik
