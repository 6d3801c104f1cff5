// The dots per inch Windows draws a window with: its monitor's, when the process is aware of each
// monitor's scale (Windows 10 and later), else the system's.
#pragma once

#include "platform/win32/windows_api.h"

namespace drovik::win32 {

int DpiOf(HWND window);

}  // namespace drovik::win32
