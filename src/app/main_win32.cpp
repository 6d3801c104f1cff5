// Drovik on Windows: the Win32 backend and the game on it, run until the game ends itself.
#include "platform/win32/windows_api.h"
// After <windows.h>, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/replay_viewer.h"
#include "game/recorded_game.h"
#include "platform/win32/utf16.h"
#include "platform/win32/win32_platform.h"

namespace {

// The command line as UTF-8 words, without the program's name.
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; words != nullptr && i < count; ++i)
    args.push_back(drovik::win32::Utf16ToUtf8(words[i]));
  LocalFree(static_cast<HLOCAL>(words));
  return args;
}

bool Writes(HANDLE handle, std::string_view text) {
  DWORD written = 0;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

// A program without a console of its own answers where it was asked: into the pipe or file its
// caller gave it, else in the console of the command prompt that started it, else in a box.
void Tell(const drovik::CommandLineAnswer& answer) {
  const HANDLE given = GetStdHandle(answer.error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (given != nullptr && given != INVALID_HANDLE_VALUE &&
      GetFileType(given) != FILE_TYPE_UNKNOWN && Writes(given, answer.text))
    return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      // The prompt has already printed itself again: start on a line of our own.
      const std::wstring text = L"\r\n" + drovik::win32::WindowsLines(answer.text);
      DWORD written = 0;
      const bool wrote =
          WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      CloseHandle(console);
      FreeConsole();
      if (wrote) return;
    } else {
      FreeConsole();
    }
  }
  MessageBoxW(nullptr, drovik::win32::Utf8ToUtf16(answer.text).c_str(),
              drovik::win32::Utf8ToUtf16(drovik::kAppTitle).c_str(),
              answer.error ? MB_OK | MB_ICONERROR : MB_OK);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  const std::vector<std::string> args = Arguments();
  const drovik::CommandLine line =
      drovik::ParseCommandLine(std::vector<std::string_view>(args.begin(), args.end()));
  if (const std::optional<drovik::CommandLineAnswer> answer = drovik::AnswerWithoutWindow(line)) {
    Tell(*answer);
    return answer->exitStatus;
  }
  // Themed buttons and edit fields in the boxes, through the manifest's common controls 6.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    drovik::win32::Win32Platform backend;
    // A replay named on the command line or opened from Explorer: watch it, never play.
    if (line.action == drovik::CommandLine::Action::Watch) {
      drovik::ReplayViewer viewer(backend, backend);
      const int status = viewer.Watch(backend.platform().files, line.file);
      ClipCursor(nullptr);
      return status;
    }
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
