// The modal boxes that MessageBoxW cannot give: the name dialog, and a message box whose lines
// keep their columns (the score list lines its entries up with blanks).
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace drovik::win32 {

// Prompt, edit field, OK and Cancel; the text typed on OK, "" on Cancel or close.
std::wstring RunInputDialog(HWND owner, const std::wstring& prompt, const std::wstring& title);
// Like MessageBoxW with MB_OK, no icon, but in a fixed-pitch font.
void RunFixedPitchBox(HWND owner, const std::wstring& text, const std::wstring& title);

}  // namespace drovik::win32
