// The Win32 backend on the real API: what the game relies on from GDI, from the message queue and
// from the file system.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/utf16.h"
#include "platform/win32/win32_platform.h"
#include "support/game_fixture.h"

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

// The scroll pass hands GDI an overlapping copy one row down and raster value 1, whose operation
// index 0 must blacken the row; the game then reads the memory directly. GDI must leave exactly
// what the software blit, which the fake uses, leaves.
TEST_F(Win32Test, RealBitBltLeavesWhatTheSoftwareBlitLeaves) {
  struct Case {
    int32_t x, y, width, height, srcX, srcY;
    uint32_t rop;
  };
  const Case cases[] = {
      {0, 1, 450, 290, 0, 0, kSrcCopy},      // the scroll, overlapping downward
      {0, 0, 450, 1, 0, 0, 1},               // the row fill of every scroll pass
      {0, 0, 450, 1, 0, 0, 0x00000042},      // BLACKNESS itself
      {-5, -3, 100, 50, 10, 20, kSrcCopy},   // clipped at the top left
      {400, 280, 100, 100, 0, 0, kSrcCopy},  // clipped at the bottom right
      {10, 10, 100, 100, 20, 5, kSrcCopy},   // overlapping, up and to the left
  };
  Surface& dc = platform.VisibleSurface();
  ASSERT_NE(dc.native, nullptr);
  OwnedSurface expected(dc.width, dc.height);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rop " << c.rop << " at " << c.x << "," << c.y);
    Scatter(dc, 7);
    Scatter(expected.surface(), 7);
    platform.BitBlt(dc, c.x, c.y, c.width, c.height, dc, c.srcX, c.srcY, c.rop);
    SoftwareBitBlt(expected.surface(), c.x, c.y, c.width, c.height, expected.surface(), c.srcX,
                   c.srcY, c.rop);
    EXPECT_EQ(std::memcmp(dc.pixels, expected.surface().pixels,
                          static_cast<size_t>(dc.width) * dc.height * 4),
              0);
  }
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

TEST_F(Win32Test, WindowMeasuresItsClientInPixelsAndItsFrameInTwips) {
  const WindowGeometry g = platform.Geometry();
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(g.clientWidthPx, MulDiv(6750, dpi, 1440));
  EXPECT_EQ(g.clientHeightPx, MulDiv(4500, dpi, 1440));
  EXPECT_FLOAT_EQ(g.twipsPerPixelX * static_cast<float>(dpi), 1440.0f);
  // The start-up check refuses a window narrower than this.
  EXPECT_GE(g.outerWidth, 6828);
  EXPECT_EQ(g.state, WindowState::Normal);
  platform.MoveWindow(g.outerLeft + 600, g.outerTop + 300);
  const WindowGeometry moved = platform.Geometry();
  EXPECT_NEAR(moved.outerLeft, g.outerLeft + 600, g.twipsPerPixelX);
  EXPECT_NEAR(moved.outerTop, g.outerTop + 300, g.twipsPerPixelY);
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
  const int32_t left = static_cast<int32_t>(g.outerLeft / g.twipsPerPixelX);
  const int32_t row = static_cast<int32_t>(g.outerTop / g.twipsPerPixelY) + 260;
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
  platform.ClipCursor({0, 0, static_cast<int32_t>(std::lround(g.screenWidth / g.twipsPerPixelX)),
                       static_cast<int32_t>(std::lround(g.screenHeight / g.twipsPerPixelY))});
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
  Win32FileStore files;
  test::TempDir temp;
};

TEST_F(Win32FileStoreTest, DataFolderIsAFolderOfTheGameInTheLocalApplicationData) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  EXPECT_EQ(files.DataFolder(), Utf16ToUtf8(local) + "\\Drovik");
}

TEST_F(Win32FileStoreTest, AtomicWriteCreatesTheFoldersAndReplacesTheFileWholly) {
  const std::string folder = files.PathIn(files.PathIn(temp.path(), "スコア"), "Drovik");
  const std::string path = files.PathIn(folder, "drovik21.ini");
  EXPECT_EQ(path, temp.path() + "\\スコア\\Drovik\\drovik21.ini");
  EXPECT_FALSE(files.FileExists(path));
  EXPECT_EQ(files.ReadFile(path, 100).status, FileReadResult::Status::Missing);
  EXPECT_EQ(files.WriteFileAtomically(path, "first line\r\n"), "");
  EXPECT_EQ(files.WriteFileAtomically(path, "second\r\n"), "");
  EXPECT_TRUE(files.FileExists(path));
  EXPECT_FALSE(files.FileExists(folder));  // a folder is no score file
  const FileReadResult read = files.ReadFile(path, 100);
  EXPECT_EQ(read.status, FileReadResult::Status::Ok);
  EXPECT_EQ(read.bytes, "second\r\n");
  EXPECT_EQ(files.ReadFile(path, 8).status, FileReadResult::Status::Ok);
  EXPECT_EQ(files.ReadFile(path, 7).status, FileReadResult::Status::TooLarge);
  // Nothing but the file is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(Utf8ToUtf16(folder))))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(Win32FileStoreTest, AtomicWriteReportsAFolderThatCannotBeMade) {
  const std::string blocker = files.PathIn(temp.path(), "taken");
  ASSERT_EQ(files.WriteFileAtomically(blocker, "a file, not a folder"), "");
  const std::string why = files.WriteFileAtomically(files.PathIn(blocker, "drovik21.ini"), "x");
  EXPECT_NE(why.find("cannot create the folder"), std::string::npos) << why;
}

}  // namespace
}  // namespace drovik::win32
