/*
 * Answers the game's platform calls from plain fields a test fills in beforehand, and keeps what
 * the game did in other fields and in `log` for the test to check afterwards. Posted and scheduled
 * events meet in one queue, which PumpEvents runs. Here time moves only when WaitForEvents or
 * GetTickCount adds to `tick`, so no test really sleeps. Reads and updates share the `files` and
 * `unreadable` maps, and a path found in both counts as unreadable.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <cmath>

namespace drovik::test {

namespace {

std::string RectText(const Rect32& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

}  // namespace

// The origin is away from zero, so client and screen coordinates differ: client pixel 0,0 is
// screen pixel 252,226.
FakePlatform::FakePlatform(int32_t clientWidth, int32_t clientHeight)
    : FileStore('/'), visible_(clientWidth, clientHeight), persistent_(clientWidth, clientHeight) {
  geometry.clientLeft = 252;
  geometry.clientTop = 226;
  geometry.clientWidth = clientWidth;
  geometry.clientHeight = clientHeight;
  geometry.screenWidth = 1024;
  geometry.screenHeight = 768;
}

// Matches the start of a log line, so "ShowCursor(1)" finds "ShowCursor(1)=0" whatever the counter
// was. An empty prefix counts every line.
int FakePlatform::Count(const std::string& prefix) const {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
    return line.compare(0, prefix.size(), prefix) == 0;
  }));
}

// --- Window ---

void FakePlatform::PumpEvents() {
  const int n = ++pumpCount;
  // The hook runs before the lookup below, so an event it schedules for this same `n` still goes
  // out in this call.
  if (onPump) onPump(*this, n);
  auto due = scheduled_.find(n);
  if (due != scheduled_.end()) {
    for (const WindowEvent& event : due->second) queue_.Post(event);
    scheduled_.erase(due);
  }
  queue_.RunPending();
}

void FakePlatform::WaitForEvents(uint32_t timeoutMs) {
  // Returns at once, with the clock moved on by the whole timeout; no event is delivered here.
  waits.push_back(timeoutMs);
  tick += timeoutMs;
}

void FakePlatform::RunIdle() {
  while (!queue_.empty()) PumpEvents();
}

void FakePlatform::EndNow(int code) {
  // Everything is recorded before the throw, because nothing after it runs and the test reads
  // these fields once it has caught ProgramEnd.
  log.push_back("EndNow(" + std::to_string(code) + ")");
  ended = true;
  exitCode = code;
  throw ProgramEnd{code};
}

void FakePlatform::BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                          Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) {
  log.push_back("BitBlt");
  SoftwareBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
}

void FakePlatform::DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) {
  log.push_back("DrawText@" + std::to_string(x) + "," + std::to_string(y) + ":" +
                std::string(utf8));
  // One cell per character, not per byte: from x = 10, "é" takes two bytes but the next cell
  // starts at 18.
  int32_t cell = x;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte belongs to the previous character
    if (c != ' ') {
      // The box is 6 by 10 pixels: at x = 10, y = 0 it covers columns 11 to 16 and rows 3 to 12.
      // Pixels outside the target are skipped.
      for (int32_t py = y + 3; py < y + 13; ++py)
        for (int32_t px = cell + 1; px < cell + 7; ++px)
          if (target.Contains(px, py)) target.At(px, py) = 0xFFFFFF;
    }
    cell += kCellWidth;
  }
}

WindowGeometry FakePlatform::Geometry() {
  return geometry;
}

void FakePlatform::MoveWindow(int32_t left, int32_t top) {
  log.push_back("MoveWindow(" + std::to_string(left) + "," + std::to_string(top) + ")");
  geometry.clientLeft = left;
  geometry.clientTop = top;
}

void FakePlatform::ShowWindow() {
  log.push_back("ShowWindow");
}

void FakePlatform::SetMenuEnabled(MenuCommand command, bool enabled) {
  log.push_back("SetMenuEnabled(" + std::to_string(static_cast<int>(command)) + "," +
                (enabled ? "1" : "0") + ")");
  queue_.SetMenuEnabled(command, enabled);
}

// --- Pointer ---

void FakePlatform::ClipCursor(const Rect32& rect) {
  log.push_back("ClipCursor(" + RectText(rect) + ")");
  clip = rect;
  // A rectangle covering the whole screen counts as letting the pointer go, though `clip` still
  // records it.
  clipped = !CoversScreen(rect, geometry.screenWidth, geometry.screenHeight);
  if (clipped) {
    queue_.HoldPointerIn(rect, geometry.clientLeft, geometry.clientTop);
  } else {
    queue_.FreePointer();
  }
}

int32_t FakePlatform::ShowCursor(bool show) {
  // A counter, not a flag: after two hides it stands at -2, and two shows are needed before
  // Hidden() is false again.
  displayCount += show ? 1 : -1;
  log.push_back(std::string("ShowCursor(") + (show ? "1" : "0") +
                ")=" + std::to_string(displayCount));
  return displayCount;
}

// --- Clock ---

uint32_t FakePlatform::GetTickCount() {
  // The step counts from the next reading: with tick 1000 and a step of 5, calls give 1000, then
  // 1005.
  const uint32_t reading = tick;
  tick += tickStepPerRead;
  return reading;
}

std::string FakePlatform::LocalDateTimeText() {
  log.push_back("LocalDateTimeText");
  return now;
}

uint32_t FakePlatform::ClockSeed() {
  log.push_back("ClockSeed");
  return seed;
}

// --- Dialogs ---

void FakePlatform::MessageBox(std::string_view text, std::string_view title, BoxText layout) {
  log.push_back("MessageBox(" + std::string(title) + ")");
  boxes.push_back({std::string(title), std::string(text), layout});
}

std::string FakePlatform::InputBox(std::string_view prompt, std::string_view title) {
  log.push_back("InputBox(" + std::string(title) + ")");
  inputBoxes.push_back({std::string(title), std::string(prompt), BoxText::Plain});
  if (inputAnswers.empty()) return {};
  std::string answer = inputAnswers.front();
  inputAnswers.pop_front();
  return answer;
}

void FakePlatform::Beep() {
  log.push_back("Beep");
  ++beeps;
}

// --- FileStore ---

bool FakePlatform::FileExists(const std::string& path) {
  log.push_back("FileExists(" + path + ")");
  return files.count(path) != 0 || unreadable.count(path) != 0;
}

FileReadResult FakePlatform::ReadFile(const std::string& path, size_t maxBytes) {
  log.push_back("ReadFile(" + path + ")");
  const auto why = unreadable.find(path);
  if (why != unreadable.end()) return {FileReadResult::Status::Unreadable, {}, why->second};
  const auto file = files.find(path);
  if (file == files.end()) return {FileReadResult::Status::Missing, {}, {}};
  // A file of exactly `maxBytes` is still read; one byte more gives TooLarge and no bytes.
  if (file->second.size() > maxBytes) return {FileReadResult::Status::TooLarge, {}, {}};
  return {FileReadResult::Status::Ok, file->second, {}};
}

std::string FakePlatform::UpdateAtomically(const std::string& path, size_t maxBytes,
                                           const Change& change) {
  log.push_back("UpdateAtomically(" + path + ")");
  // Runs before the lookup, so `change` is given whatever the hook has just stored.
  if (beforeUpdate) beforeUpdate(*this);
  const auto why = unreadable.find(path);
  const FileReadResult now =
      why != unreadable.end()  ? FileReadResult{FileReadResult::Status::Unreadable, {}, why->second}
      : files.count(path) == 0 ? FileReadResult{FileReadResult::Status::Missing, {}, {}}
      : files.at(path).size() > maxBytes
          ? FileReadResult{FileReadResult::Status::TooLarge, {}, {}}
          : FileReadResult{FileReadResult::Status::Ok, files.at(path), {}};
  const std::optional<std::string> bytes = change(now);
  if (!bytes) return {};
  // Checked after `change` has run, so a failed write still shows it the old content, and an
  // update that writes nothing succeeds regardless.
  if (!writeFailure.empty()) return writeFailure;
  files[path] = *bytes;
  return {};
}

}  // namespace drovik::test

namespace drovik::test {

std::vector<std::string> FakePlatform::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // The closing slash keeps "/data/replays2/x" out of "/data/replays"; a further slash after it
  // marks a file in a subfolder, which is left out.
  const std::string prefix = folder + "/";
  for (const auto& [path, bytes] : files) {
    if (path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos)
      names.push_back(path.substr(prefix.size()));
  }
  return names;
}

bool FakePlatform::RemoveFile(const std::string& path) {
  log.push_back("RemoveFile(" + path + ")");
  return files.erase(path) == 1;
}

}  // namespace drovik::test
