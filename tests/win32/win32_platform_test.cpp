// The Win32 backend on the real API: what the game relies on from GDI, from the message queue and
// from the file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/utf16.h"
#include "platform/win32/win32_platform.h"
// After <windows.h>, which it needs.
#include <tlhelp32.h>
#include "support/game_fixture.h"
#include "support/reference_blit.h"

namespace drovik::win32 {
namespace {

class Win32Test : public ::testing::Test {
 protected:
  // Fills a surface with a repeatable picture of colours the game could draw.
  static void Scatter(Surface& s, uint32_t seed) {
    std::mt19937 random(seed);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) s.At(x, y) = random() & 0xFFFFFF;
  }

  Win32Platform platform;
};

// The picture row by row, as the game reads it.
std::vector<uint32_t> Picture(const Surface& s) {
  std::vector<uint32_t> all;
  for (int32_t y = 0; y < s.height; ++y)
    all.insert(all.end(), s.Address(0, y), s.Address(0, y) + s.width);
  return all;
}

// Scroll passes turn the field's ring of rows in the DIB section: the window must still show the
// picture in its order, and GDI's text, which draws on the memory as stored, must land on the
// picture's own rows, here across the ring's seam.
TEST_F(Win32Test, AScrolledFieldIsShownAndWrittenOnInThePicturesOrder) {
  Surface& dc = platform.VisibleSurface();
  ASSERT_NE(dc.native, nullptr);
  OwnedSurface expected(dc.width, dc.height);
  Scatter(dc, 7);
  Scatter(expected.surface(), 7);
  constexpr int kPasses = 37;
  for (int pass = 0; pass < kPasses; ++pass) {
    platform.BitBlt(dc, 0, 1, kFieldWidth, kFieldHeight - 10, dc, 0, 0, kSrcCopy);
    platform.BitBlt(dc, 0, 0, kFieldWidth, 1, dc, 0, 0, 1);
    Surface& e = expected.surface();
    test::ReferenceBitBlt(e, 0, 1, kFieldWidth, kFieldHeight - 10, e, 0, 0, kSrcCopy);
    test::ReferenceBitBlt(e, 0, 0, kFieldWidth, 1, e, 0, 0, 1);
  }
  ASSERT_EQ(Picture(dc), Picture(expected.surface()));

  platform.ShowWindow();
  platform.Invalidate();
  InvalidateRect(platform.window(), nullptr, FALSE);
  UpdateWindow(platform.window());
  const int32_t k = platform.zoom();
  DibSurface shown(kFieldWidth * k, kFieldHeight * k);
  HDC window = GetDC(platform.window());
  ::BitBlt(shown.dc(), 0, 0, kFieldWidth * k, kFieldHeight * k, window, 0, 0, SRCCOPY);
  ReleaseDC(platform.window(), window);
  GdiFlush();
  int wrong = 0;
  for (int32_t y = 0; y < kFieldHeight; ++y)
    for (int32_t x = 0; x < kFieldWidth; ++x)
      wrong += (shown.surface().At(x * k, y * k) & 0xFFFFFF) != expected.surface().At(x, y);
  EXPECT_EQ(wrong, 0);

  const int32_t top = kPasses - 6;  // the seam: picture row kPasses is the first memory row
  platform.DrawText(dc, 100, top, "Score  49   ( Best  49 )");
  int changed = 0;
  for (int32_t y = 0; y < dc.height; ++y) {
    for (int32_t x = 0; x < dc.width; ++x) {
      if (dc.At(x, y) == expected.surface().At(x, y)) continue;
      ++changed;
      EXPECT_EQ(dc.At(x, y), 0xFFFFFFu) << x << "," << y;
      EXPECT_GE(y, top);
      EXPECT_LT(y, top + platform.LineHeight());
    }
  }
  EXPECT_GT(changed, 50);
}

TEST_F(Win32Test, TextChangesOnlyGlyphPixelsAndThoseToPureWhite) {
  Surface& dc = platform.VisibleSurface();
  Scatter(dc, 11);
  OwnedSurface before(dc.width, dc.height);
  Scatter(before.surface(), 11);
  platform.DrawText(dc, 100, 120, "Score  49   ( Best  49 )");
  int changed = 0;
  for (int32_t y = 0; y < dc.height; ++y) {
    for (int32_t x = 0; x < dc.width; ++x) {
      if (dc.At(x, y) == before.surface().At(x, y)) continue;
      ++changed;
      EXPECT_EQ(dc.At(x, y), 0xFFFFFFu) << x << "," << y;
      EXPECT_GE(x, 100);
      EXPECT_GE(y, 120);
      EXPECT_LT(y, 120 + platform.LineHeight());
    }
  }
  EXPECT_GT(changed, 50);
}

TEST_F(Win32Test, WindowMeasuresItsClientAreaAndWhatStandsAboveItInPixels) {
  const WindowGeometry g = platform.Geometry();
  EXPECT_EQ(g.clientWidth, kFieldWidth);
  EXPECT_EQ(g.clientHeight, kFieldHeight);
  EXPECT_EQ(g.screenWidth, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(g.state, WindowState::Normal);
  POINT origin{0, 0};
  ClientToScreen(platform.window(), &origin);
  RECT outer{};
  GetWindowRect(platform.window(), &outer);
  EXPECT_EQ(g.clientLeft, origin.x);
  EXPECT_EQ(g.clientTop, origin.y);
  ASSERT_TRUE(g.aboveClient);
  EXPECT_EQ(*g.aboveClient, origin.y - outer.top);  // the caption and the menu bar
  // The lane's column is one fixed 3-pixel border in: the frame Windows draws is that border.
  EXPECT_EQ(origin.x - outer.left, 3);
  platform.MoveWindow(g.clientLeft + 40, g.clientTop + 20);
  const WindowGeometry moved = platform.Geometry();
  EXPECT_EQ(moved.clientLeft, g.clientLeft + 40);
  EXPECT_EQ(moved.clientTop, g.clientTop + 20);
}

// Records what the window reports, and can pump or end the program from inside a handler.
struct Recorder : WindowEvents {
  Window* window = nullptr;
  std::vector<std::string> seen;
  int depth = 0;
  bool pumpInFirstMove = false;
  bool endOnKey = false;
  void Paint() override { seen.push_back("paint"); }
  void MouseMove(int16_t, int16_t, float x, float y) override {
    seen.push_back("move " + std::to_string(static_cast<int>(x)) + "," +
                   std::to_string(static_cast<int>(y)) + " depth " + std::to_string(depth));
    if (pumpInFirstMove) {
      pumpInFirstMove = false;
      ++depth;
      window->PumpEvents();
      --depth;
    }
  }
  void KeyDown(int16_t key, int16_t) override {
    seen.push_back("key " + std::to_string(key) + " depth " + std::to_string(depth));
    if (endOnKey) window->EndNow(3);
  }
  void Click(MenuCommand command) override {
    seen.push_back("click " + std::to_string(static_cast<int>(command)));
  }
  void Close() override { seen.push_back("close"); }
};

// What another program pastes: the text in UTF-16 with Windows' line ends, replacing what was
// there before.
TEST_F(Win32Test, CopiedTextIsWhatTheClipboardGivesBackWithWindowsLineEnds) {
  const auto clipboardText = [] {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return std::wstring(L"(not opened)");
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* at = static_cast<const wchar_t*>(GlobalLock(data))) {
        text = at;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return text;
  };
  platform.CopyText("older");
  platform.CopyText("Score 1234   ( Best 5678 )\nPassword :  1234#RZZR \u00e9\u65e5");
  EXPECT_EQ(clipboardText(), L"Score 1234   ( Best 5678 )\r\nPassword :  1234#RZZR \u00e9\u65e5");
}

TEST_F(Win32Test, MessagesBecomeEventsOnlyInsidePumpEventsWithHandlersNested) {
  Recorder recorder;
  recorder.window = &platform;
  recorder.pumpInFirstMove = true;
  platform.Attach(&recorder);
  platform.SetMenuEnabled(MenuCommand::Start, false);
  HWND window = platform.window();
  PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
  PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  for (const MenuEntry& entry : kMenuBar)
    PostMessageW(window, WM_COMMAND, MenuId(entry.command), 0);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(recorder.seen.empty());
  platform.PumpEvents();
  // The key ran inside the move's own pump; the disabled Start sent nothing; the window stayed.
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"move 10,20 depth 0", "key 27 depth 1",
                                                     "click 1", "click 2", "click 3", "close"}));
  EXPECT_TRUE(IsWindow(window));
  // The bar the player sees: every caption on the item whose command it sends, Start greyed.
  HMENU bar = GetMenu(window);
  ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(kMenuBar.size()));
  for (size_t i = 0; i < kMenuBar.size(); ++i) {
    const UINT id = MenuId(kMenuBar[i].command);
    EXPECT_EQ(GetMenuItemID(bar, static_cast<int>(i)), id);
    wchar_t caption[32] = {};
    GetMenuStringW(bar, id, caption, 32, MF_BYCOMMAND);
    EXPECT_EQ(Utf16ToUtf8(caption), kMenuBar[i].caption);
    EXPECT_EQ((GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) != 0,
              kMenuBar[i].command == MenuCommand::Start);
  }
}

TEST_F(Win32Test, EndingFromAHandlerLeavesThroughPumpEventsWithThePointerFree) {
  Recorder recorder;
  recorder.window = &platform;
  recorder.endOnKey = true;
  platform.Attach(&recorder);
  platform.ShowWindow();
  const WindowGeometry g = platform.Geometry();
  const int32_t left = g.clientLeft - 3;
  const int32_t row = g.clientTop - *g.aboveClient + 260;
  platform.ClipCursor({left + 5, row, left + 452, row});
  while (platform.ShowCursor(false) >= 0) {
  }
  // While the lane holds, every position the game hears of lies on it.
  POINT origin{0, 0};
  ClientToScreen(platform.window(), &origin);
  PostMessageW(platform.window(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 5));
  PostMessageW(platform.window(), WM_KEYDOWN, VK_ESCAPE, 0);
  try {
    platform.PumpEvents();
    ADD_FAILURE() << "EndNow did not end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 3);
  }
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0], "move " + std::to_string(left + 5 - origin.x) + "," +
                                  std::to_string(row - origin.y) + " depth 0");
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_EQ(clip.right - clip.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_EQ(clip.bottom - clip.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EXPECT_EQ(platform.ShowCursor(false), -1);  // EndNow raised the count back to 0
  platform.ShowCursor(true);
}

// The lane is one screen row with both its ends on it: the game's rectangle has inclusive edges,
// Windows' leaves out its right column and bottom row. The real pointer and every position the
// game hears of stop on the same pixels, and nowhere else.
TEST_F(Win32Test, TheLaneHoldsThePointerOnItsRowFromItsLeftEndToItsRightEnd) {
  Recorder recorder;
  recorder.window = &platform;
  platform.ShowWindow();
  POINT origin{0, 0};
  ClientToScreen(platform.window(), &origin);
  const LONG left = origin.x + 5, right = origin.x + 440, row = origin.y + 250;
  platform.ClipCursor({left, row, right, row});
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_EQ(clip.left, left);
  EXPECT_EQ(clip.top, row);
  EXPECT_EQ(clip.right, right + 1);
  EXPECT_EQ(clip.bottom, row + 1);

  struct Case {
    LONG x, y;          // where the pointer is sent, screen pixels
    LONG heldX, heldY;  // where it stops
  };
  const Case cases[] = {
      {right, row, right, row},              // the right end itself
      {right + 1, row + 1, right, row},      // one past it and one below
      {left, row, left, row},                // the left end
      {left - 1, row - 1, left, row},        // one before it and one above
      {origin.x - 20, row + 60, left, row},  // left of the client area, below the lane
      {(left + right) / 2, 0, (left + right) / 2, row},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.x << "," << c.y);
    SetCursorPos(c.x, c.y);
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, c.heldX);
    EXPECT_EQ(at.y, c.heldY);
  }

  // What the real moves above queued is not the point here; the game hears of posted moves.
  platform.PumpEvents();
  platform.Attach(&recorder);
  std::vector<std::string> held;
  for (const Case& c : cases) {
    PostMessageW(platform.window(), WM_MOUSEMOVE, 0, MAKELPARAM(c.x - origin.x, c.y - origin.y));
    held.push_back("move " + std::to_string(c.heldX - origin.x) + "," +
                   std::to_string(c.heldY - origin.y) + " depth 0");
  }
  platform.PumpEvents();
  EXPECT_EQ(recorder.seen, held);

  // The whole screen frees both.
  const WindowGeometry g = platform.Geometry();
  platform.ClipCursor({0, 0, g.screenWidth, g.screenHeight});
  SetCursorPos(left - 1, row - 1);
  POINT at{};
  GetCursorPos(&at);
  EXPECT_EQ(at.x, left - 1);
  EXPECT_EQ(at.y, row - 1);
  platform.PumpEvents();
  recorder.seen.clear();
  PostMessageW(platform.window(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 5));
  platform.PumpEvents();
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"move 1,5 depth 0"});
}

// Dragged onto a monitor of 200 %: the client area becomes twice the field in device pixels while
// the game still measures the field in its own, hears the pointer in them, and keeps the pointer
// held on the middle device row of the lane's game row; back at 100 % all is as it was.
TEST_F(Win32Test, AChangeOfScaleZoomsAgainAndHoldsThePointerOnTheSameGamePixels) {
  Recorder recorder;
  recorder.window = &platform;
  platform.ShowWindow();
  ASSERT_EQ(platform.zoom(), 1);
  const WindowGeometry before = platform.Geometry();
  const Rect32 lane{before.clientLeft + 2, before.clientTop + 219, before.clientLeft + 449,
                    before.clientTop + 219};
  platform.ClipCursor(lane);

  const auto changeTo = [&](int dpi) {
    RECT outer{};
    GetWindowRect(platform.window(), &outer);
    // The suggested rectangle keeps the window's corner; Windows scales its size by the ratio.
    RECT suggested{outer.left, outer.top, outer.left + (outer.right - outer.left) * dpi / 96,
                   outer.top + (outer.bottom - outer.top) * dpi / 96};
    SendMessageW(platform.window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
  };
  struct Case {
    int dpi, k;
  };
  for (const Case& c : {Case{192, 2}, Case{96, 1}}) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
    changeTo(c.dpi);
    EXPECT_EQ(platform.zoom(), c.k);
    RECT client{};
    GetClientRect(platform.window(), &client);
    EXPECT_EQ(client.right, kFieldWidth * c.k);
    EXPECT_EQ(client.bottom, kFieldHeight * c.k);
    POINT origin{0, 0};
    ClientToScreen(platform.window(), &origin);
    const WindowGeometry g = platform.Geometry();
    EXPECT_EQ(g.clientWidth, kFieldWidth);
    EXPECT_EQ(g.clientHeight, kFieldHeight);
    EXPECT_EQ(g.clientLeft, origin.x / c.k);
    EXPECT_EQ(g.clientTop, origin.y / c.k);
    EXPECT_EQ(g.screenWidth, GetSystemMetrics(SM_CXSCREEN) / c.k);

    // The real pointer, held on the same game pixels of the client area as before.
    RECT clip{};
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, origin.x + 2 * c.k);
    EXPECT_EQ(clip.right, origin.x + kFieldWidth * c.k);
    EXPECT_EQ(clip.top, origin.y + 219 * c.k + c.k / 2);
    EXPECT_EQ(clip.bottom, clip.top + 1);
    SetCursorPos(origin.x + 100 * c.k + c.k - 1, 0);
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ((at.x - origin.x) / c.k, 100);
    EXPECT_EQ((at.y - origin.y) / c.k, 219);

    // Device positions in the client area reach the game divided by k, and held in the lane.
    platform.PumpEvents();
    platform.Attach(&recorder);
    recorder.seen.clear();
    PostMessageW(platform.window(), WM_MOUSEMOVE, 0,
                 MAKELPARAM(10 * c.k + c.k - 1, 219 * c.k + c.k - 1));
    PostMessageW(platform.window(), WM_MOUSEMOVE, 0, MAKELPARAM(kFieldWidth * c.k - 1, 3));
    PostMessageW(platform.window(), WM_MOUSEMOVE, 0, MAKELPARAM(0, kFieldHeight * c.k - 1));
    platform.PumpEvents();
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"move 10,219 depth 0", "move 449,219 depth 0",
                                        "move 2,219 depth 0"}));
  }
  const WindowGeometry g = platform.Geometry();
  platform.ClipCursor({0, 0, g.screenWidth, g.screenHeight});
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_EQ(clip.right - clip.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
}

// Acts on the next dialog with this title from another thread, as a player would.
class DialogAnswer {
 public:
  DialogAnswer(const wchar_t* title, std::function<void(HWND)> act)
      : thread_([this, title, act] {
          for (int attempt = 0; attempt < 500 && !done_; ++attempt) {
            HWND dialog = FindWindowW(L"#32770", title);
            if (dialog != nullptr && IsWindowVisible(dialog)) {
              act(dialog);
              return;
            }
            Sleep(20);
          }
        }) {}
  ~DialogAnswer() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

std::function<void(HWND)> Type(std::wstring text, int button) {
  return [text, button](HWND dialog) {
    SetDlgItemTextW(dialog, 101, text.c_str());
    PostMessageW(dialog, WM_COMMAND, button, 0);
  };
}

TEST_F(Win32Test, NameDialogGivesTheTypedTextAsUtf8AndNothingOnCancel) {
  {
    DialogAnswer answer(L"You did it!", Type(L"名前 Ω", IDOK));
    EXPECT_EQ(platform.InputBox("Entry your name!\rYou're No. 1", "You did it!"), "名前 Ω");
  }
  {
    DialogAnswer answer(L"You did it!", Type(L"typed but cancelled", IDCANCEL));
    EXPECT_EQ(platform.InputBox("Entry your name!", "You did it!"), "");
  }
}

// Lined-up columns keep their places only in a fixed-pitch font; every other box is the system's
// own MessageBoxW, whose text control has the identifier 0xFFFF.
TEST_F(Win32Test, ABoxOfColumnsIsSetInAFixedPitchFontAndAPlainOneIsNot) {
  struct Case {
    BoxText layout;
    int textId;
    bool fixedPitch;
  };
  const Case cases[] = {{BoxText::Columns, 100, true}, {BoxText::Plain, 0xFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    std::wstring shown;
    bool fixedPitch = !c.fixedPitch;
    {
      DialogAnswer answer(L"Score list", [&](HWND dialog) {
        HWND text = GetDlgItem(dialog, c.textId);
        shown.resize(256);
        shown.resize(static_cast<size_t>(GetWindowTextW(text, shown.data(), 256)));
        HDC dc = GetDC(text);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(text, dc);
        // The bit, against its name, means a variable pitch.
        fixedPitch = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      });
      platform.MessageBox(" 1-     2 :  a : D--   :  x\r 2-     0 :   : n/a  :  ", "Score list",
                          c.layout);
    }
    EXPECT_EQ(shown, L" 1-     2 :  a : D--   :  x\r\n 2-     0 :   : n/a  :  ");
    EXPECT_EQ(fixedPitch, c.fixedPitch);
  }
}

class Win32FileStoreTest : public ::testing::Test {
 protected:
  // A change that writes `bytes` whatever the file holds now.
  static FileStore::Change Put(std::string bytes) {
    return [bytes](const FileReadResult&) -> std::optional<std::string> { return bytes; };
  }
  // A whole path as the file API takes it beyond 260 characters.
  static std::wstring Wide(const std::string& path) { return L"\\\\?\\" + Utf8ToUtf16(path); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(std::filesystem::path(Wide(path)), std::ios::binary) << bytes;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(std::filesystem::path(Wide(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static bool Has(const std::string& path, DWORD attribute) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
  }
  static bool Exists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // Everything in `folder`, sorted.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((Wide(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf16ToUtf8(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

  Win32FileStore files;
  test::TempDir temp;
};

TEST_F(Win32FileStoreTest, DataFolderIsAFolderOfTheGameInTheLocalApplicationData) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  EXPECT_EQ(files.DataFolder(), Utf16ToUtf8(local) + "\\Drovik");
}

TEST_F(Win32FileStoreTest, AnUpdateCreatesTheFoldersAndReplacesTheFileWhollyAtAnyDepth) {
  std::string deep = "deep";
  while (deep.size() < 300) deep = files.PathIn(deep, "a-folder-of-some-length");
  const struct {
    const char* what;
    std::string folder;
  } cases[] = {
      {"a name in Japanese", files.PathIn(files.PathIn(temp.path(), "スコア"), "Drovik")},
      {"beyond the old limit of 260 characters", files.PathIn(temp.path(), deep)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = files.PathIn(c.folder, "drovik21.ini");
    EXPECT_FALSE(files.FileExists(path));
    EXPECT_EQ(files.ReadFile(path, 100).status, FileReadResult::Status::Missing);
    EXPECT_EQ(files.UpdateAtomically(path, 100, Put("first line\r\n")), "");
    FileReadResult seen;
    EXPECT_EQ(files.UpdateAtomically(path, 100,
                                     [&seen](const FileReadResult& now) {
                                       seen = now;
                                       return std::optional<std::string>("second\r\n");
                                     }),
              "");
    EXPECT_EQ(seen.status, FileReadResult::Status::Ok);
    EXPECT_EQ(seen.bytes, "first line\r\n");
    EXPECT_TRUE(files.FileExists(path));
    EXPECT_FALSE(files.FileExists(c.folder));  // a folder is no score file
    const FileReadResult read = files.ReadFile(path, 100);
    EXPECT_EQ(read.status, FileReadResult::Status::Ok);
    EXPECT_EQ(read.bytes, "second\r\n");
    EXPECT_EQ(files.ReadFile(path, 8).status, FileReadResult::Status::Ok);
    EXPECT_EQ(files.ReadFile(path, 7).status, FileReadResult::Status::TooLarge);
    // A file the player hid stays hidden.
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(files.UpdateAtomically(path, 100, Put("third\r\n")), "");
    EXPECT_EQ(Bytes(path), "third\r\n");
    EXPECT_TRUE(Has(path, FILE_ATTRIBUTE_HIDDEN));
    // Nothing but the file and its lock is left beside it.
    EXPECT_EQ(Names(c.folder), (std::vector<std::string>{"drovik21.ini", "drovik21.ini.lock"}));
  }
}

TEST_F(Win32FileStoreTest, AFolderThatCannotBeMadeIsReported) {
  const std::string blocker = files.PathIn(temp.path(), "taken");
  ASSERT_EQ(files.UpdateAtomically(blocker, 100, Put("a file, not a folder")), "");
  const std::string why =
      files.UpdateAtomically(files.PathIn(blocker, "drovik21.ini"), 100, Put("x"));
  EXPECT_NE(why.find("cannot create the folder"), std::string::npos) << why;
  EXPECT_EQ(Bytes(blocker), "a file, not a folder");
}

// The server end of a named pipe that, once a client comes, writes a little and hangs up: a reader
// that reads a pipe at all gets a broken pipe, never an answer that it is no file.
class HangingUpPipe {
 public:
  explicit HangingUpPipe(std::wstring name)
      : name_(std::move(name)),
        pipe_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                               4096, 4096, 0, nullptr)),
        server_([this] {
          ConnectNamedPipe(pipe_, nullptr);
          DWORD written = 0;
          WriteFile(pipe_, "abc", 3, &written, nullptr);
          DisconnectNamedPipe(pipe_);
        }) {}
  ~HangingUpPipe() {
    // A client of our own, in case no reader came, so that the server stops waiting.
    HANDLE client = CreateFileW(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    server_.join();
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
    CloseHandle(pipe_);
  }
  bool open() const { return pipe_ != INVALID_HANDLE_VALUE; }

 private:
  std::wstring name_;
  HANDLE pipe_;
  std::thread server_;
};

// What stands at a path but cannot be read is neither damage nor a missing file: the reading says
// why, nothing waits on a pipe or a device, and a save told so leaves it exactly as it is.
TEST_F(Win32FileStoreTest, WhatCannotBeReadIsToldWithItsReasonAndLeftAsItIs) {
  const std::string folder = files.PathIn(temp.path(), "a-folder");
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  const std::string held = files.PathIn(temp.path(), "held.ini");
  Write(held, "kept\r\n");
  // Open without sharing, as another program may hold it.
  HANDLE holder =
      CreateFileW(Wide(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::string tooLong = temp.path();
  while (tooLong.size() < 33000) tooLong = files.PathIn(tooLong, std::string(200, 'p'));
  const std::string pipeName = "\\\\.\\pipe\\drovik-test-" + std::to_string(GetCurrentProcessId());
  const HangingUpPipe pipe(Utf8ToUtf16(pipeName));
  ASSERT_TRUE(pipe.open());

  enum class Save { LeavesIt, Refused, NotTried };
  const struct {
    const char* what;
    std::string path;
    std::string why;
    bool exists;  // by FileExists: anything but a folder might be a file
    Save save;
  } cases[] = {
      {"a folder", folder, "it is a folder", false, Save::LeavesIt},
      {"a file held without sharing", held, ErrorText(ERROR_SHARING_VIOLATION), true,
       Save::LeavesIt},
      {"a name longer than any file system keeps", files.PathIn(temp.path(), std::string(300, 'n')),
       ErrorText(ERROR_FILENAME_EXCED_RANGE), true, Save::Refused},
      {"a path longer than Windows allows", tooLong, ErrorText(ERROR_FILENAME_EXCED_RANGE), true,
       Save::Refused},
      {"a device", "\\\\.\\NUL", "it is not a regular file", true, Save::NotTried},
      {"a named pipe", pipeName, "it is not a regular file", true, Save::NotTried},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileReadResult read = files.ReadFile(c.path, 100);
    EXPECT_EQ(read.status, FileReadResult::Status::Unreadable);
    EXPECT_EQ(read.why, c.why);
    if (c.save == Save::NotTried) continue;
    EXPECT_EQ(files.FileExists(c.path), c.exists);
    std::optional<FileReadResult> shown;
    const std::string why =
        files.UpdateAtomically(c.path, 100, [&shown](const FileReadResult& now) {
          shown = now;
          return std::optional<std::string>();
        });
    if (c.save == Save::Refused) {
      EXPECT_FALSE(shown.has_value());
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(why, "");
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->status, FileReadResult::Status::Unreadable);
    EXPECT_EQ(shown->why, c.why);
  }
  CloseHandle(holder);
  EXPECT_EQ(Bytes(held), "kept\r\n");
  EXPECT_TRUE(Has(folder, FILE_ATTRIBUTE_DIRECTORY));
  // Only the locks were added: no temporary file, no start of a path too long.
  EXPECT_EQ(Names(temp.path()),
            (std::vector<std::string>{"a-folder", "a-folder.lock", "held.ini", "held.ini.lock"}));
}

// A Windows event, set once and never reset. (std::latch of this toolchain's library can miss its
// wake-up and hang.)
class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set() { SetEvent(handle_); }
  bool WaitFor(DWORD milliseconds) {
    return WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
  }

 private:
  HANDLE handle_;
};

// Two games saving at once, each with its own lock handle as two processes have: the second waits
// until the first has written, then builds on what it wrote.
TEST_F(Win32FileStoreTest, ASecondUpdateWaitsForTheFirstAndBuildsOnWhatItWrote) {
  const std::string path = files.PathIn(temp.path(), "drovik21.ini");
  ASSERT_EQ(files.UpdateAtomically(path, 100, Put("old")), "");
  Event firstInside, secondCalling, secondInside;
  std::string secondSaw;
  std::thread second([&] {
    firstInside.WaitFor(INFINITE);
    Win32FileStore other(temp.path());
    secondCalling.Set();
    EXPECT_EQ(other.UpdateAtomically(path, 100,
                                     [&](const FileReadResult& now) {
                                       secondInside.Set();
                                       secondSaw = now.bytes;
                                       return std::optional<std::string>(now.bytes + " second");
                                     }),
              "");
  });
  bool overlapped = false;
  EXPECT_EQ(files.UpdateAtomically(path, 100,
                                   [&](const FileReadResult& now) {
                                     firstInside.Set();
                                     secondCalling.WaitFor(INFINITE);
                                     // The second is on its way in: a lock that did not hold
                                     // would let it in now. A working one lets this wait run out.
                                     overlapped = secondInside.WaitFor(300);
                                     return std::optional<std::string>(now.bytes + " first");
                                   }),
            "");
  second.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(secondSaw, "old first");
  EXPECT_EQ(Bytes(path), "old first second");
}

// A score file kept elsewhere through a symbolic link: the save writes the file the link names and
// leaves the link as it is, also when that file does not exist yet.
TEST_F(Win32FileStoreTest, AnUpdateThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  const std::string links = files.PathIn(temp.path(), "links");
  const std::string real = files.PathIn(temp.path(), "real");
  ASSERT_TRUE(CreateDirectoryW(Wide(links).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Wide(real).c_str(), nullptr));
  const std::string kept = files.PathIn(real, "drovik21.ini");
  Write(kept, "old");
  const struct {
    const char* what;
    std::string link;
    std::string pointsTo;
    std::string file;
  } cases[] = {
      {"by a whole path", files.PathIn(links, "whole.ini"), kept, kept},
      {"relative to the link", files.PathIn(links, "relative.ini"), "..\\real\\drovik21.ini", kept},
      {"to a file not there yet", files.PathIn(links, "ahead.ini"), files.PathIn(real, "ahead.ini"),
       files.PathIn(real, "ahead.ini")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!CreateSymbolicLinkW(Utf8ToUtf16(c.link).c_str(), Utf8ToUtf16(c.pointsTo).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
      GTEST_SKIP() << "no symbolic link can be made here: " << ErrorText(GetLastError());
    if (!Has(c.link, FILE_ATTRIBUTE_REPARSE_POINT))
      GTEST_SKIP() << "CreateSymbolicLinkW reported success but made no link (Wine 8 does so)";
    const std::string before = Bytes(c.file);
    EXPECT_EQ(files.UpdateAtomically(c.link, 100,
                                     [](const FileReadResult& now) {
                                       return std::optional<std::string>(now.bytes + "+");
                                     }),
              "");
    EXPECT_EQ(Bytes(c.file), before + "+");
    EXPECT_TRUE(Has(c.link, FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_TRUE(files.FileExists(c.link));
    EXPECT_EQ(files.ReadFile(c.link, 100).bytes, before + "+");
  }
  EXPECT_EQ(Names(links), (std::vector<std::string>{"ahead.ini", "relative.ini", "whole.ini"}));
  EXPECT_EQ(Names(real), (std::vector<std::string>{"ahead.ini", "ahead.ini.lock", "drovik21.ini",
                                                   "drovik21.ini.lock"}));
}

// An id that names no process: OpenProcess refuses it as no process at all.
DWORD IdOfNoProcess() {
  for (DWORD pid = 0x7FFFFFFC;; pid -= 4) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) return pid;
    if (process != nullptr) CloseHandle(process);
  }
}

// The id of a running process other than this one.
DWORD IdOfAnotherProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0;
       more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID != 0 && entry.th32ProcessID != GetCurrentProcessId())
      found = entry.th32ProcessID;
  CloseHandle(snapshot);
  return found;
}

TEST_F(Win32FileStoreTest, AnUpdateRemovesOnlyTheTemporaryFilesOfWritersThatAreGone) {
  const std::string dead = std::to_string(IdOfNoProcess());
  const DWORD other = IdOfAnotherProcess();
  ASSERT_NE(other, 0u);
  const std::string alive = std::to_string(other);
  const struct {
    std::string name;
    bool folder;
    bool old;
    bool removed;
  } cases[] = {
      {"drovik21.ini." + dead + ".a1B2c3", false, false, true},    // its writer ended
      {"drovik21.ini." + alive + ".a1B2c3", false, false, false},  // its writer may still write
      {"drovik21.ini." + alive + ".q9w8e7", false, true, true},    // too old to be anyone's
      // None of this store's: kept, however old.
      {"drovik21.ini." + dead + ".a1B2c", false, true, false},
      {"drovik21.ini." + dead + ".a1-2c3", false, true, false},
      {"drovik21.ini." + dead + ".a1B2c3.bak", false, true, false},
      {"drovik21.ini.x" + dead + ".a1B2c3", false, true, false},
      {"notes.ini." + dead + ".a1B2c3", false, true, false},
      {"drovik21.ini." + dead + ".z9z9z9", true, true, false},
  };
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER tenMinutesAgo{};
  tenMinutesAgo.LowPart = now.dwLowDateTime;
  tenMinutesAgo.HighPart = now.dwHighDateTime;
  tenMinutesAgo.QuadPart -= 10ULL * 60 * 10'000'000;
  const FILETIME then{tenMinutesAgo.LowPart, tenMinutesAgo.HighPart};
  for (const auto& c : cases) {
    const std::string path = files.PathIn(temp.path(), c.name);
    if (c.folder)
      ASSERT_TRUE(CreateDirectoryW(Wide(path).c_str(), nullptr));
    else
      Write(path, "left");
    if (!c.old) continue;
    HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &then));
    CloseHandle(file);
  }
  const std::string path = files.PathIn(temp.path(), "drovik21.ini");
  ASSERT_EQ(files.UpdateAtomically(path, 100, Put("new")), "");
  EXPECT_EQ(Bytes(path), "new");
  for (const auto& c : cases)
    EXPECT_EQ(Exists(files.PathIn(temp.path(), c.name)), !c.removed) << c.name;
}

}  // namespace
}  // namespace drovik::win32
