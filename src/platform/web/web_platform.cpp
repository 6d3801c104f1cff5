#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/web/web_library.h"

namespace drovik::web {

namespace {

// A page has no place on a screen: the playfield stands on a fixed screen of this size, and
// nothing of the window system stands above it.
constexpr int32_t kScreenWidthPx = 1024;
constexpr int32_t kScreenHeightPx = 768;
// Longer than this without yielding and the page stops answering; a slow step yields between
// its passes.
constexpr uint32_t kMaxBusyMs = 50;
constexpr uint32_t kPumpsPerClockRead = 16;

WebPlatform* current = nullptr;

std::string Taken(char* text) {
  if (text == nullptr) return {};
  std::string copy(text);
  std::free(text);
  return copy;
}

}  // namespace

WebPlatform* WebPlatform::Current() {
  return current;
}

WebPlatform::WebPlatform()
    : visible_(kFieldWidth, kFieldHeight), persistent_(kFieldWidth, kFieldHeight) {
  current = this;
  drovik_js_init(kFieldWidth, kFieldHeight);
  lineHeight_ = drovik_js_line_height();
  // The buttons stay disabled until the game can take their clicks.
  for (const MenuEntry& entry : kMenuBar)
    SetMenuEnabled(entry.command, queue_.MenuEnabled(entry.command));
  lastYield_ = GetTickCount();
}

WebPlatform::~WebPlatform() {
  if (current == this) current = nullptr;
}

void WebPlatform::ReleasePointer() {
  clip_.reset();
  queue_.FreePointer();
  drovik_js_free_pointer();
  drovik_js_set_held(0);
  displayCount_.ShowAgain();
  drovik_js_set_cursor_hidden(0);
}

void WebPlatform::OfferFile(const std::string& name, ImportHandler take) {
  importHandler_ = std::move(take);
  drovik_js_offer_file(WebFileStore::KeyFor(name).c_str());
}

void WebPlatform::OfferReplays(NewestFile newest, ReplayProblem problem) {
  newestReplay_ = std::move(newest);
  replayProblem_ = std::move(problem);
  drovik_js_offer_replays();
}

void WebPlatform::ShowResult(const std::string& label, const std::string& copy) {
  drovik_js_show_result(label.c_str(), copy.c_str());
}

// --- from the page ---

void WebPlatform::Post(const WindowEvent& event) {
  queue_.Post(event);
}

void WebPlatform::PostImport(std::string bytes) {
  import_ = std::move(bytes);
}

void WebPlatform::LockChanged(bool locked) {
  locked_ = locked;
}

std::optional<std::string> WebPlatform::NewestReplayKey() {
  if (!newestReplay_) return std::nullopt;
  const std::optional<std::string> path = newestReplay_();
  if (!path) return std::nullopt;
  return WebFileStore::KeyFor(*path);
}

const int32_t* WebPlatform::Frame() {
  frame_.Update(visible_.surface());
  // A wasm32 address fits an int32_t.
  frameView_[0] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(frame_.bytes()));
  for (size_t i = 0; i < frame_.runs().size(); ++i) {
    const RgbaFrame::Run& run = frame_.runs()[i];
    frameView_[1 + 3 * i] = run.top;
    frameView_[2 + 3 * i] = run.frameRow;
    frameView_[3 + 3 * i] = run.rows;
  }
  return frameView_.data();
}

// --- events and waiting ---

void WebPlatform::ShowChanges() {
  if (!dirty_) return;
  dirty_ = false;
  drovik_js_request_frame();
}

void WebPlatform::Sleep(int32_t timeoutMs) {
  // What the game drew shows as it yields, in the wake-up that drew it; nothing is drawn while it
  // sleeps.
  ShowChanges();
  drovik_js_sleep(timeoutMs);
  lastYield_ = GetTickCount();
}

void WebPlatform::HoldWhileUnlocked() {
  drovik_js_set_held(1);
  while (Held()) {
    queue_.RunPending();
    if (!Held()) break;
    Sleep(-1);
  }
  drovik_js_set_held(0);
}

void WebPlatform::PumpEvents() {
  // A step pumps some thirty times; reading the clock costs a call out to the page each time.
  if (++pumpsUnclocked_ >= kPumpsPerClockRead) {
    pumpsUnclocked_ = 0;
    if (GetTickCount() - lastYield_ > kMaxBusyMs) Sleep(0);
  }
  if (Held()) HoldWhileUnlocked();
  queue_.RunPending();
}

void WebPlatform::WaitForEvents(uint32_t timeoutMs) {
  if (!queue_.empty()) return;
  Sleep(static_cast<int32_t>(std::min<uint32_t>(timeoutMs, INT32_MAX)));
}

void WebPlatform::RunImport() {
  if (clip_) return;
  if (reloadPending_) {
    reloadPending_ = false;
    if (reloadHandler_) reloadHandler_();
  }
  if (!import_) return;
  const std::string bytes = std::move(*import_);
  import_.reset();
  if (importHandler_) importHandler_(bytes);
}

void WebPlatform::RunIdle() {
  for (;;) {
    PumpEvents();
    RunImport();
    if (idleCheck_) idleCheck_();
    if (queue_.empty() && !import_ && !(reloadPending_ && !clip_)) Sleep(-1);
  }
}

void WebPlatform::EndNow(int exitCode) {
  ReleasePointer();
  drovik_js_request_frame();
  drovik_js_ended(exitCode);
  // Nothing of the game may run again, and nothing in a page catches the program's end: its stack
  // stays suspended until the page is left.
  for (;;) drovik_js_sleep(-1);
}

// --- the client area ---

void WebPlatform::Invalidate() {
  // Shown when the game next yields: a step's drawing is never shown half done.
  dirty_ = true;
}

void WebPlatform::BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                         Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) {
  SoftwareBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
}

void WebPlatform::DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) {
  const std::string text(utf8);
  // The page's glyph code writes rows in order from the buffer's start.
  target.Unroll();
  drovik_js_draw_text(target.pixels, target.width, target.height, target.stride, x, y,
                      text.c_str());
  target.MarkAllChanged();
}

int32_t WebPlatform::LineHeight() {
  return lineHeight_;
}

// --- the frame ---

WindowGeometry WebPlatform::Geometry() {
  WindowGeometry g;
  g.clientLeft = clientLeft_;
  g.clientTop = clientTop_;
  g.clientWidth = kFieldWidth;
  g.clientHeight = kFieldHeight;
  g.screenWidth = kScreenWidthPx;
  g.screenHeight = kScreenHeightPx;
  return g;
}

void WebPlatform::MoveWindow(int32_t clientLeft, int32_t clientTop) {
  clientLeft_ = clientLeft;
  clientTop_ = clientTop;
}

void WebPlatform::ShowWindow() {
  // The page is its window, and the first paint comes as soon as it shows.
  queue_.Post(Painted{});
}

void WebPlatform::SetMenuEnabled(MenuCommand command, bool enabled) {
  queue_.SetMenuEnabled(command, enabled);
  drovik_js_set_menu(static_cast<int32_t>(command), enabled ? 1 : 0);
}

void WebPlatform::CopyText(std::string_view utf8) {
  drovik_js_copy_text(utf8.data(), static_cast<int32_t>(utf8.size()));
}

// --- Pointer ---

void WebPlatform::ClipCursor(const Rect32& rect) {
  if (CoversScreen(rect, kScreenWidthPx, kScreenHeightPx)) {
    clip_.reset();
    queue_.FreePointer();
    drovik_js_free_pointer();
    drovik_js_set_held(0);
    return;
  }
  clip_ = rect;
  queue_.HoldPointerIn(rect, clientLeft_, clientTop_);
  drovik_js_hold_pointer(rect.left - clientLeft_, rect.top - clientTop_, rect.right - clientLeft_,
                         rect.bottom - clientTop_);
}

int32_t WebPlatform::ShowCursor(bool show) {
  const int32_t count = displayCount_.Change(show);
  drovik_js_set_cursor_hidden(displayCount_.hidden() ? 1 : 0);
  return count;
}

// --- Clock ---

uint32_t WebPlatform::GetTickCount() {
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

std::string WebPlatform::LocalDateTimeText() {
  return Taken(drovik_js_local_time());
}

uint32_t WebPlatform::ClockSeed() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
}

// --- Dialogs ---

void WebPlatform::MessageBox(std::string_view text, std::string_view title, BoxText layout) {
  ShowChanges();
  drovik_js_message_box(std::string(text).c_str(), std::string(title).c_str(),
                        layout == BoxText::Columns ? 1 : 0);
  lastYield_ = GetTickCount();
}

std::string WebPlatform::InputBox(std::string_view prompt, std::string_view title) {
  ShowChanges();
  std::string name =
      Taken(drovik_js_input_box(std::string(prompt).c_str(), std::string(title).c_str()));
  lastYield_ = GetTickCount();
  return name;
}

void WebPlatform::Beep() {
  drovik_js_beep();
}

}  // namespace drovik::web

// --- what the page calls ---

extern "C" {

EMSCRIPTEN_KEEPALIVE void drovik_web_pointer(float x, float y) {
  if (auto* web = drovik::web::WebPlatform::Current()) web->Post(drovik::PointerMoved{0, 0, x, y});
}

EMSCRIPTEN_KEEPALIVE void drovik_web_key(int32_t keyCode, int32_t shift) {
  if (auto* web = drovik::web::WebPlatform::Current())
    web->Post(drovik::KeyPressed{static_cast<int16_t>(keyCode), static_cast<int16_t>(shift)});
}

EMSCRIPTEN_KEEPALIVE void drovik_web_menu(int32_t index) {
  auto* web = drovik::web::WebPlatform::Current();
  if (web == nullptr || index < 0 || index >= static_cast<int32_t>(drovik::kMenuBar.size())) return;
  web->Post(drovik::MenuChosen{drovik::kMenuBar[static_cast<size_t>(index)].command});
}

EMSCRIPTEN_KEEPALIVE void drovik_web_lock(int32_t locked) {
  if (auto* web = drovik::web::WebPlatform::Current()) web->LockChanged(locked != 0);
}

EMSCRIPTEN_KEEPALIVE void drovik_web_import(const char* bytes, int32_t length) {
  if (auto* web = drovik::web::WebPlatform::Current())
    web->PostImport(std::string(bytes, static_cast<size_t>(length)));
}

EMSCRIPTEN_KEEPALIVE void drovik_web_file_changed() {
  if (auto* web = drovik::web::WebPlatform::Current()) web->PostFileChanged();
}

namespace {

// A malloc'd copy, for the page to free.
char* PageCopy(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// Why the last run's replay was not kept, malloc'd for the page to free; nothing when it was.
EMSCRIPTEN_KEEPALIVE char* drovik_web_replay_problem() {
  auto* web = drovik::web::WebPlatform::Current();
  const std::string why = web == nullptr ? std::string() : web->ReplayProblemText();
  return why.empty() ? nullptr : PageCopy(why);
}

// Malloc'd, for the page to free; nothing when no replay is kept.
EMSCRIPTEN_KEEPALIVE char* drovik_web_newest_replay() {
  auto* web = drovik::web::WebPlatform::Current();
  const std::optional<std::string> key = web == nullptr ? std::nullopt : web->NewestReplayKey();
  return key ? PageCopy(*key) : nullptr;
}

EMSCRIPTEN_KEEPALIVE const int32_t* drovik_web_frame() {
  auto* web = drovik::web::WebPlatform::Current();
  return web == nullptr ? nullptr : web->Frame();
}

}  // extern "C"
