// Drovik on Windows: the Win32 backend and the game on it, run until the game ends itself.
#include "platform/win32/windows_api.h"
// After <windows.h>, which it needs.
#include <commctrl.h>

#include <exception>

#include "game/recorded_game.h"
#include "platform/win32/utf16.h"
#include "platform/win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  // Themed buttons and edit fields in the boxes, through the manifest's common controls 6.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    drovik::win32::Win32Platform backend;
    drovik::RecordedGame recorded(backend.platform());
    drovik::Game& game = recorded.game();
    game.Load();
    backend.RunIdle();
  } catch (const drovik::ProgramEnd& end) {
    // The window is gone by now; the pointer must be free whatever happened on the way.
    ClipCursor(nullptr);
    return end.exitCode;
  } catch (const std::exception& failure) {
    ClipCursor(nullptr);
    MessageBoxW(nullptr, drovik::win32::Utf8ToUtf16(failure.what()).c_str(),
                drovik::win32::Utf8ToUtf16(drovik::kAppTitle).c_str(), MB_OK);
    return 1;
  }
  return 0;
}
