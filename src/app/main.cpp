// Drovik: builds the Linux platform, the game's state and its window, and runs the window until
// the game ends the program.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/replay_viewer.h"
#include "game/recorded_game.h"
#include "platform/qt/platform_plugin.h"
#include "platform/qt/qt_platform.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt would only say that it could not connect to a display, and abort.
bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") ||
         (platform != nullptr && std::string_view(platform).starts_with("offscreen"));
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fputs("drovik: no display found (DISPLAY is not set); start it from a desktop session\n",
               stderr);
    return 1;
  }
  drovik::qt::ChoosePlatformPlugin();
  drovik::qt::QtPlatform::PrepareApplication();
  QApplication app(argc, argv);
  // Lets the desktop match the window to the installed desktop entry and its icon (on Wayland,
  // the window's app id).
  QGuiApplication::setDesktopFileName(QStringLiteral(DROVIK_APP_ID));
  drovik::qt::QtPlatform platform;
  // "drovik --replay FILE", or a replay file opened from the desktop: watch it, never play.
  const std::optional<std::string> replay = drovik::ReplayToWatch(argc, argv);
  if (replay) {
    drovik::ReplayViewer viewer(platform, platform);
    const int status = viewer.Watch(platform.platform().files, *replay);
    platform.ReleasePointer();
    return status;
  }
  drovik::RecordedGame recorded(platform.platform());
  drovik::Game& game = recorded.game();
  try {
    game.Load();
    platform.RunIdle();
  } catch (const drovik::ProgramEnd& end) {
    platform.ReleasePointer();
    return end.exitCode;
  }
  return 0;
}
