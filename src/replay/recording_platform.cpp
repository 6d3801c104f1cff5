/*
 * Sits between a backend and the game: calls go on to the real platform, its answers come back
 * unchanged, and while a run is open a copy joins the replay's list for that kind of input. Window
 * events travel the other way, through Delivered to the game's handler. BeginRun opens a recording
 * and FinishRun hands it over; outside that span calls just pass through.
 */
#include "replay/recording_platform.h"

#include <algorithm>
#include <vector>

namespace drovik {

namespace {

// The first character of two empty names joined is taken as the separator, so that join must not
// be empty.
char SeparatorOf(FileStore& files) {
  return files.PathIn("", "").front();
}

}  // namespace

// The FileStore base is built before inner_, so the separator is read through the parameter.
RecordingPlatform::RecordingPlatform(Platform inner, std::string gameVersion)
    : FileStore(SeparatorOf(inner.files)), inner_(inner), gameVersion_(std::move(gameVersion)) {}

void RecordingPlatform::Attach(WindowEvents* handler) {
  game_ = handler;
  inner_.window.Attach(this);
}

// Counted before the call, so events delivered inside it carry this pump's number; the first pump
// after BeginRun is 1.
void RecordingPlatform::PumpEvents() {
  if (recording_) ++pumps_;
  inner_.window.PumpEvents();
}

void RecordingPlatform::WaitForEvents(uint32_t timeoutMs) {
  if (recording_) ++pumps_;
  inner_.window.WaitForEvents(timeoutMs);
}

void RecordingPlatform::EndNow(int exitCode) {
  // A recording still open here was never finished: the run was closed from the frame, without
  // a result to keep.
  if (recording_) {
    recording_ = false;
    replay_ = ReplayFile{};
  }
  inner_.window.EndNow(exitCode);
  throw ProgramEnd{exitCode};  // the backend's EndNow has thrown already
}

// A text may reach a little above its position and below its line (accents, descenders): the
// band compared is three lines tall.
void RecordingPlatform::DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) {
  if (!recording_) {
    inner_.window.DrawText(target, x, y, utf8);
    return;
  }
  // Asks the inner window directly, because this class's own LineHeight would record a reading the
  // game did not take.
  const int32_t line = std::max<int32_t>(inner_.window.LineHeight(), 1);
  // On a tall enough surface with a line of 16, y = 100 gives rows 84 to 131 and y = 5 gives rows
  // 0 to 36.
  const int32_t top = std::clamp(y - line, 0, target.height);
  const int32_t bottom = std::clamp(y + 2 * line, top, target.height);
  std::vector<uint32_t> before;
  before.reserve(static_cast<size_t>(target.width) * (bottom - top));
  for (int32_t row = top; row < bottom; ++row)
    before.insert(before.end(), target.Address(0, row), target.Address(0, row) + target.width);
  inner_.window.DrawText(target, x, y, utf8);
  TextPixels text{top, target.width, {}};
  uint32_t skipped = 0;
  size_t i = 0;
  // Skips carry across row ends. If pixels 5, 6 and 8 change to one colour, the runs are skip 5
  // length 2, then skip 1 length 1; unchanged pixels after the last run are not stored.
  for (int32_t row = top; row < bottom; ++row) {
    for (int32_t column = 0; column < target.width; ++column, ++i) {
      const uint32_t now = target.At(column, row);
      if (now == before[i]) {
        ++skipped;
      } else if (skipped == 0 && !text.runs.empty() && text.runs.back().colour == now) {
        ++text.runs.back().length;
      } else {
        text.runs.push_back({skipped, 1, now});
        skipped = 0;
      }
    }
  }
  // Kept even without runs, so the list has one entry per recorded call.
  replay_.input.texts.push_back(std::move(text));
}

int32_t RecordingPlatform::LineHeight() {
  const int32_t height = inner_.window.LineHeight();
  if (recording_) replay_.input.lineHeights.push_back(height);
  return height;
}

WindowGeometry RecordingPlatform::Geometry() {
  const WindowGeometry geometry = inner_.window.Geometry();
  if (recording_) replay_.input.geometries.push_back(geometry);
  return geometry;
}

uint32_t RecordingPlatform::GetTickCount() {
  const uint32_t tick = inner_.clock.GetTickCount();
  if (recording_) replay_.input.ticks.push_back(tick);
  return tick;
}

std::string RecordingPlatform::LocalDateTimeText() {
  std::string text = inner_.clock.LocalDateTimeText();
  if (recording_) replay_.input.dateTimes.push_back(text);
  return text;
}

std::string RecordingPlatform::InputBox(std::string_view prompt, std::string_view title) {
  std::string answer = inner_.dialogs.InputBox(prompt, title);
  if (recording_) replay_.input.answers.push_back(answer);
  return answer;
}

// Runs before the game's handler: an event whose handler calls BeginRun stays out of the new
// recording, while one whose handler calls FinishRun is in it.
void RecordingPlatform::Delivered(const WindowEvent& event) {
  if (recording_) replay_.input.events.push_back({pumps_, event});
}

void RecordingPlatform::Paint() {
  Delivered(Painted{});
  if (game_ != nullptr) game_->Paint();
}

void RecordingPlatform::MouseMove(int16_t button, int16_t shift, float x, float y) {
  Delivered(PointerMoved{button, shift, x, y});
  if (game_ != nullptr) game_->MouseMove(button, shift, x, y);
}

void RecordingPlatform::KeyDown(int16_t keyCode, int16_t shift) {
  Delivered(KeyPressed{keyCode, shift});
  if (game_ != nullptr) game_->KeyDown(keyCode, shift);
}

void RecordingPlatform::Click(MenuCommand command) {
  Delivered(MenuChosen{command});
  if (game_ != nullptr) game_->Click(command);
}

void RecordingPlatform::BeginRun(std::string gameState) {
  replay_ = ReplayFile{};
  replay_.gameVersion = gameVersion_;
  replay_.gameState = std::move(gameState);
  pumps_ = 0;
  recording_ = true;
}

std::optional<ReplayFile> RecordingPlatform::FinishRun() {
  if (!recording_) return std::nullopt;
  recording_ = false;
  // The explicit reset below matters because a moved-from replay has unspecified contents, which
  // current() would show.
  std::optional<ReplayFile> done = std::move(replay_);
  replay_ = ReplayFile{};
  return done;
}

void RecordingPlatform::Close() {
  Delivered(CloseAsked{});
  if (game_ != nullptr) game_->Close();
}

}  // namespace drovik
