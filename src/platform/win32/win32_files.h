// The score file's storage on Windows, shared by the Win32 backend and the test fake when the
// tests run on Windows. Paths are UTF-8 and either separator may appear in them.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace drovik {

bool Win32FileExists(const std::string& path);
FileReadResult Win32ReadFile(const std::string& path, size_t maxBytes);
// Writes a temporary file beside `path`, flushes it to the disk and moves it over `path`.
std::string Win32WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace drovik
