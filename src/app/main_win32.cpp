// Drovik on Windows: the Win32 backend, the game's state and its one window, run until the game
// ends itself.
#include "platform/win32/windows_api.h"
// After <windows.h>, which it needs.
#include <commctrl.h>

#include <exception>

#include "platform/win32/utf16.h"
#include "platform/win32/win32_platform.h"
#include "results/high_score_table.h"
#include "window/form1.h"
#include "window/run_state.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  // Themed buttons and edit fields in the boxes, through the manifest's common controls 6.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    drovik::win32::Win32Platform platform;
    drovik::RunState run;
    drovik::HighScoreTable table;
    drovik::Form1 form(platform, run, table);
    platform.Attach(&form);
    form.Load();
    platform.RunIdle();
  } catch (const drovik::ProgramEnd& end) {
    // The window is gone by now; the pointer must be free whatever happened on the way.
    ClipCursor(nullptr);
    return end.exitCode;
  } catch (const std::exception& failure) {
    ClipCursor(nullptr);
    MessageBoxW(nullptr, drovik::win32::Utf8ToUtf16(failure.what()).c_str(), L"Drovik", MB_OK);
    return 1;
  }
  return 0;
}
