// The real file store of whatever system runs the tests, over a data folder the test chooses.
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_files.h"
#else
#include "platform/posix/posix_file_store.h"
#endif

namespace drovik::test {

#ifdef _WIN32
using HostFileStore = Win32FileStore;
#else
using HostFileStore = PosixFileStore;
#endif

}  // namespace drovik::test
