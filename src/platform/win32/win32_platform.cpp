#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/win32/dialogs.h"
#include "platform/win32/dpi.h"
#include "platform/win32/utf16.h"

namespace drovik::win32 {

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Where the client area stands until the game centres the window.
constexpr int kFirstClientLeft = 252;
constexpr int kFirstClientTop = 226;
// The window font, 11.25 point on a screen of 96 pixels an inch: the playfield's pixels are the
// same on every screen, and so is its text; a finer screen zooms them whole.
constexpr int kFontHeightPx = 15;
// The visible surface is shown at most this often while the game keeps drawing.
constexpr DWORD kFrameMs = 16;

int16_t ModifierState() {
  return static_cast<int16_t>((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) |
                              (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                              (GetKeyState(VK_MENU) < 0 ? 4 : 0));
}

int16_t ButtonState(WPARAM keys) {
  return static_cast<int16_t>(((keys & MK_LBUTTON) != 0 ? 1 : 0) |
                              ((keys & MK_RBUTTON) != 0 ? 2 : 0) |
                              ((keys & MK_MBUTTON) != 0 ? 4 : 0));
}

}  // namespace

Win32Platform::Win32Platform() : instance_(GetModuleHandleW(nullptr)) {
  const int clientWidth = kFieldWidth;
  const int clientHeight = kFieldHeight;

  visible_ = std::make_unique<DibSurface>(clientWidth, clientHeight);
  persistent_ = std::make_unique<DibSurface>(clientWidth, clientHeight);
  // No smoothing, so every glyph pixel is pure white.
  font_ = CreateFontW(-kFontHeightPx, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"Arial");
  for (DibSurface* dib : {visible_.get(), persistent_.get()}) {
    SelectObject(dib->dc(), font_);
    SetTextColor(dib->dc(), RGB(255, 255, 255));
    SetBkMode(dib->dc(), TRANSPARENT);
    SetTextAlign(dib->dc(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(visible_->dc(), &metrics);
  lineHeight_ = metrics.tmHeight;

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kIconResource));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconResource),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("cannot register the window class");

  menu_ = CreateMenu();
  for (const MenuEntry& entry : kMenuBar)
    AppendMenuW(menu_, MF_STRING, MenuId(entry.command), Utf8ToUtf16(entry.caption).c_str());

  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&outer, kWindowStyle, TRUE, 0);
  window_ = CreateWindowExW(0, kWindowClass, Utf8ToUtf16(kAppTitle).c_str(), kWindowStyle,
                            kFirstClientLeft + outer.left, kFirstClientTop + outer.top,
                            outer.right - outer.left, outer.bottom - outer.top, nullptr, menu_,
                            instance_, this);
  if (window_ == nullptr) {
    DestroyMenu(menu_);
    throw std::runtime_error("cannot create the window");
  }
  // The monitor the window opened on decides the zoom; AdjustWindowRectEx assumed a one-line
  // menu bar and the system's scale, so the size is measured and corrected there too.
  Rezoom(DpiOf(window_));
}

Win32Platform::~Win32Platform() {
  ReleasePointer();
  DestroyWindow(window_);
  visible_.reset();
  persistent_.reset();
  DeleteObject(font_);
}

// --- Windows calls ---

uint32_t Win32Platform::GetTickCount() {
  return ::GetTickCount();
}

void Win32Platform::BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                           Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) {
  // The software blit, not GDI's: it scrolls by turning the surface's ring of rows, which GDI
  // knows nothing of.
  SoftwareBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
}

void Win32Platform::ClipCursor(const Rect32& rect) {
  const Zoom zoom = CurrentZoom();
  if (CoversScreen(rect, zoom.ToGame(GetSystemMetrics(SM_CXSCREEN)),
                   zoom.ToGame(GetSystemMetrics(SM_CYSCREEN)))) {
    // The game releases with the primary screen's rectangle; handing that to Windows would shut
    // the pointer out of every other monitor, so release for real.
    ReleasePointer();
    return;
  }
  const GamePoint origin = zoom.gameOrigin();
  held_ = Rect32{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
                 rect.bottom - origin.y};
  HoldPointer();
}

void Win32Platform::HoldPointer() {
  if (!held_) return;
  const Zoom zoom = CurrentZoom();
  const GamePoint origin = zoom.gameOrigin();
  const Rect32 game{held_->left + origin.x, held_->top + origin.y, held_->right + origin.x,
                    held_->bottom + origin.y};
  const Rect32 device = zoom.GameToScreen(game);
  // A RECT leaves out its right column and bottom row; the game's rectangle holds them.
  const RECT clip{device.left, device.top, device.right + 1, device.bottom + 1};
  ::ClipCursor(&clip);
  queue_.HoldPointerIn(game, origin.x, origin.y);
}

int32_t Win32Platform::ShowCursor(bool show) {
  return ::ShowCursor(show ? TRUE : FALSE);
}

// --- the window ---

Zoom Win32Platform::CurrentZoom() const {
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  return Zoom(k_, origin.x, origin.y);
}

void Win32Platform::Rezoom(int dpi) {
  RECT outer{}, client{};
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  dpi_ = dpi;
  k_ = win32::ZoomFor(dpi, work.right - work.left, work.bottom - work.top,
                      (outer.right - outer.left) - client.right,
                      (outer.bottom - outer.top) - client.bottom);
  SizeClientArea(kFieldWidth * k_, kFieldHeight * k_);
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Platform::SizeClientArea(int width, int height) {
  // A second pass, for a menu bar that wraps onto another line once the width changed.
  for (int pass = 0; pass < 2; ++pass) {
    RECT outer{}, client{};
    GetWindowRect(window_, &outer);
    GetClientRect(window_, &client);
    if (client.right == width && client.bottom == height) return;
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + width - client.right,
                 outer.bottom - outer.top + height - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

WindowGeometry Win32Platform::Geometry() {
  RECT outer{}, client{};
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  const Zoom zoom = CurrentZoom();
  const GamePoint origin = zoom.gameOrigin();
  WindowGeometry g;
  g.clientLeft = origin.x;
  g.clientTop = origin.y;
  // The field itself whenever the window could be given its zoomed size.
  g.clientWidth = zoom.ToGame(client.right);
  g.clientHeight = zoom.ToGame(client.bottom);
  POINT deviceOrigin{0, 0};
  ClientToScreen(window_, &deviceOrigin);
  g.aboveClient = FrameAtPlainScale(deviceOrigin.y - outer.top, dpi_);
  g.screenWidth = zoom.ToGame(GetSystemMetrics(SM_CXSCREEN));
  g.screenHeight = zoom.ToGame(GetSystemMetrics(SM_CYSCREEN));
  g.state = IsIconic(window_)   ? WindowState::Minimized
            : IsZoomed(window_) ? WindowState::Maximized
                                : WindowState::Normal;
  return g;
}

void Win32Platform::MoveWindow(int32_t clientLeft, int32_t clientTop) {
  // Windows places the outer rectangle: move it by what stands left of and above the client. The
  // client area's device origin then divides by k exactly, so Geometry gives back (left, top).
  RECT outer{};
  GetWindowRect(window_, &outer);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  SetWindowPos(window_, nullptr, clientLeft * k_ - (origin.x - outer.left),
               clientTop * k_ - (origin.y - outer.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Platform::ShowWindow() {
  ::ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

void Win32Platform::SetMenuEnabled(MenuCommand command, bool enabled) {
  queue_.SetMenuEnabled(command, enabled);
  EnableMenuItem(menu_, MenuId(command), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  DrawMenuBar(window_);
}

void Win32Platform::DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) {
  HDC dc = DcOf(target);
  if (dc == nullptr) return;
  const std::wstring text = Utf8ToUtf16(utf8);
  // GDI draws on the bitmap as stored: its rows in order first.
  target.Unroll();
  ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  GdiFlush();
}

// --- events and waiting ---

LRESULT CALLBACK Win32Platform::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ != window)
    return DefWindowProcW(window, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

// Only records what happened: the game hears of it from the queue, outside this frame.
LRESULT Win32Platform::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      const GamePoint at = CurrentZoom().ClientToGame(static_cast<int16_t>(LOWORD(lParam)),
                                                      static_cast<int16_t>(HIWORD(lParam)));
      queue_.Post(PointerMoved{ButtonState(wParam), ModifierState(), static_cast<float>(at.x),
                               static_cast<float>(at.y)});
      return 0;
    }
    case WM_KEYDOWN:
      queue_.Post(KeyPressed{static_cast<int16_t>(wParam), ModifierState()});
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 && lParam == 0) {
        for (const MenuEntry& entry : kMenuBar) {
          if (LOWORD(wParam) != MenuId(entry.command)) continue;
          queue_.Post(MenuChosen{entry.command});
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      queue_.Post(CloseAsked{});
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_DPICHANGED: {
      // Dragged onto a monitor of another scale: stand where Windows suggests, zoom by the new
      // monitor's k, and hold the pointer on the same game pixels as before.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Rezoom(HIWORD(wParam));
      HoldPointer();
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window_, &paint);
      // Each game pixel becomes a whole k x k block, copied and never blended; whatever of the
      // client area lies beyond the zoomed field is black.
      const int width = kFieldWidth * k_, height = kFieldHeight * k_;
      SetStretchBltMode(dc, COLORONCOLOR);
      // Run by run of rows as the bitmap stores them: the scroll leaves its top rows in a ring.
      const Surface& field = visible_->surface();
      for (const StoredRows& run : field.StoredRuns()) {
        if (run.rows == 0) continue;
        StretchBlt(dc, 0, run.top * k_, width, run.rows * k_, visible_->dc(), 0,
                   field.MemoryRow(run.top), kFieldWidth, run.rows, SRCCOPY);
      }
      RECT client{};
      GetClientRect(window_, &client);
      const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      const RECT right{width, 0, client.right, client.bottom};
      const RECT below{0, height, width, client.bottom};
      if (right.left < right.right) FillRect(dc, &right, black);
      if (below.top < below.bottom) FillRect(dc, &below, black);
      EndPaint(window_, &paint);
      if (!painted_) {
        painted_ = true;
        queue_.Post(Painted{});
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Platform::DispatchWindowMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      queue_.Post(CloseAsked{});
      continue;
    }
    // A menu opened with Alt or F10 runs its own modal loop inside DispatchMessageW; its
    // command arrives as an ordinary WM_COMMAND once the menu closes.
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Platform::PresentIfDue(bool now) {
  if (!dirty_) return;
  const DWORD tick = ::GetTickCount();
  if (!now && tick - lastPresent_ < kFrameMs) return;
  InvalidateRect(window_, nullptr, FALSE);
  dirty_ = false;
  lastPresent_ = tick;
}

void Win32Platform::PumpEvents() {
  PresentIfDue(false);
  DispatchWindowMessages();
  queue_.RunPending();
}

void Win32Platform::WaitForEvents(uint32_t timeoutMs) {
  if (!queue_.empty()) return;
  PresentIfDue(false);
  DWORD timeout = timeoutMs;
  if (dirty_) {
    // Wake for the next frame when there is a change still to show.
    const DWORD since = ::GetTickCount() - lastPresent_;
    timeout = std::min<DWORD>(timeout, since < kFrameMs ? kFrameMs - since : 0);
  }
  MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Platform::RunIdle() {
  for (;;) {
    queue_.RunPending();
    PresentIfDue(true);
    MSG message{};
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      queue_.Post(CloseAsked{});
      queue_.RunPending();
      EndNow(got == 0 ? static_cast<int>(message.wParam) : 1);
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    PumpEvents();
  }
}

void Win32Platform::ReleasePointer() {
  held_.reset();
  ::ClipCursor(nullptr);
  queue_.FreePointer();
}

void Win32Platform::EndNow(int exitCode) {
  ReleasePointer();
  while (::ShowCursor(TRUE) < 0) {
  }
  throw ProgramEnd{exitCode};
}

// --- services ---

void Win32Platform::MessageBox(std::string_view text, std::string_view title, BoxText layout) {
  PresentIfDue(true);
  const std::wstring caption = Utf8ToUtf16(title.empty() ? std::string_view(kAppTitle) : title);
  // MessageBoxW sets its text in a proportional font, which would scatter lined-up columns; such
  // a box gets a fixed-pitch one instead.
  if (layout == BoxText::Columns)
    RunFixedPitchBox(window_, WindowsLines(text), caption);
  else
    MessageBoxW(window_, WindowsLines(text).c_str(), caption.c_str(), MB_OK);
}

std::string Win32Platform::InputBox(std::string_view prompt, std::string_view title) {
  PresentIfDue(true);
  return Utf16ToUtf8(RunInputDialog(window_, WindowsLines(prompt), Utf8ToUtf16(title)));
}

void Win32Platform::Beep() {
  MessageBeep(MB_OK);
}

std::string Win32Platform::LocalDateTimeText() {
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128, nullptr);
  GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, nullptr, nullptr, time, 128);
  return Utf16ToUtf8(date) + " " + Utf16ToUtf8(time);
}

uint32_t Win32Platform::ClockSeed() {
  return ::GetTickCount() ^ static_cast<uint32_t>(std::time(nullptr));
}

void Win32Platform::CopyText(std::string_view utf8) {
  std::wstring text;
  for (const wchar_t c : Utf8ToUtf16(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  // The clipboard takes a movable global block that it owns once it has it.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (block == nullptr) return;
  if (void* at = GlobalLock(block)) {
    std::memcpy(at, text.c_str(), bytes);
    GlobalUnlock(block);
  }
  if (OpenClipboard(window_)) {
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, block) != nullptr) block = nullptr;
    CloseClipboard();
  }
  if (block != nullptr) GlobalFree(block);
}

}  // namespace drovik::win32
