/*
 * Reads and decodes a recorded run, then plays it through PlayRecordedRun on an in-memory
 * ReplayPlatform while the real window only mirrors its pixels. Watch sets player_ for the length
 * of the run, and its paced callback copies the picture across and pumps window events until the
 * tick is due. The event handlers just repaint or set closed_, which the callback turns into a
 * Closed exception that unwinds the game's code back into Watch.
 */
#include "app/replay_viewer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "game/replay_run.h"
#include "platform/exit_status.h"
#include "play/window_rules.h"

namespace drovik {

namespace {

constexpr const char* kReplayTitle = "Drovik Replay";

}  // namespace

std::optional<std::string> ReplayToWatch(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--replay") return std::string(argv[2]);
  if (argc == 2 && !std::string_view(argv[1]).starts_with("-")) return std::string(argv[1]);
  return std::nullopt;
}

void ReplayViewer::KeyDown(int16_t keyCode, int16_t /*shift*/) {
  if (keyCode == kEscapeKey) closed_ = true;
}

void ReplayViewer::Click(MenuCommand command) {
  if (command == MenuCommand::Exit) closed_ = true;
}

void ReplayViewer::Show() {
  // Paint comes here too, and the window is attached before player_ is set.
  if (player_ == nullptr) return;
  const Surface& from = player_->VisibleSurface();
  Surface& to = window_.VisibleSurface();
  // Only the area both surfaces share is copied, so rows and columns beyond the smaller one are
  // never touched.
  const int32_t width = std::min(from.width, to.width);
  for (int32_t y = 0; y < std::min(from.height, to.height); ++y)
    std::memcpy(&to.At(0, y), from.Address(0, y), sizeof(uint32_t) * static_cast<size_t>(width));
  window_.Invalidate();
}

int ReplayViewer::Refuse(const std::string& why, int exitCode) {
  dialogs_.MessageBox(why, kReplayTitle, BoxText::Plain);
  return exitCode;
}

int ReplayViewer::Watch(FileStore& files, const std::string& path) {
  const FileReadResult read = files.ReadFile(path, kMaxReplayBytes);
  const std::optional<ReadFailure> failed = ReadFailureOf(
      read, {path + "\rThere is no such file.",
             [&](const std::string& why) { return path + "\rThe file cannot be read: " + why; },
             path + "\rThe replay is damaged."});
  if (failed) return Refuse(failed->message, failed->exit);
  const DecodedReplay decoded = DecodeReplay(read.bytes);
  if (!decoded.replay || !PlayableField(decoded.replay->input))
    return Refuse(path + "\rThe replay is damaged.", kExitDamaged);

  window_.Attach(this);
  const WindowGeometry g = window_.Geometry();
  const ScreenPoint origin = CentredClientOrigin(g);
  window_.MoveWindow(origin.x, origin.y);
  for (MenuCommand command : {MenuCommand::Start, MenuCommand::ScoreList, MenuCommand::Version})
    window_.SetMenuEnabled(command, false);
  window_.ShowWindow();

  ReplayPlatform player(decoded.replay->input);
  player_ = &player;
  std::optional<uint32_t> firstTick;
  const auto started = std::chrono::steady_clock::now();
  player.paced = [&](uint32_t tick) {
    if (!firstTick) firstTick = tick;
    Show();
    // Unsigned subtraction survives a wrap of the tick: a first tick of 4294967290 and a later one
    // of 10 give 16 ms.
    const uint32_t due = tick - *firstTick;
    for (;;) {
      // Pumped at least once per tick, so a replay running late can still be closed.
      window_.PumpEvents();
      if (closed_) throw Closed{};
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
      if (elapsed >= due) break;
      window_.WaitForEvents(static_cast<uint32_t>(due - elapsed));
    }
  };
  try {
    PlayRecordedRun(*decoded.replay, player);
    // The result screen stays until the viewer is closed.
    Show();
    while (!closed_) {
      window_.WaitForEvents(1000);
      window_.PumpEvents();
    }
  } catch (const Closed&) {
  }
  // The player is a local of this call, so a later paint must not find it.
  player_ = nullptr;
  return 0;
}

}  // namespace drovik
