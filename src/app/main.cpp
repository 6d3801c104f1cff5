// Drovik: builds the Linux platform, the game's state and its window, and runs the window until
// the game ends the program.
#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/replay_viewer.h"
#include "game/recorded_game.h"
#include "platform/qt/display_check.h"
#include "platform/qt/platform_plugin.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  const drovik::CommandLine line =
      drovik::ParseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
  if (const std::optional<drovik::CommandLineAnswer> answer = drovik::AnswerWithoutWindow(line)) {
    std::fputs(answer->text.c_str(), answer->error ? stderr : stdout);
    return answer->exitStatus;
  }
  drovik::qt::ChoosePlatformPlugin();
  if (const std::optional<std::string> problem = drovik::qt::DisplayProblem()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 1;
  }
  drovik::qt::QtPlatform::PrepareApplication();
  // The command line is the game's own: Qt reads none of it.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  // Lets the desktop match the window to the installed desktop entry and its icon (on Wayland,
  // the window's app id).
  QGuiApplication::setDesktopFileName(QStringLiteral(DROVIK_APP_ID));
  drovik::qt::QtPlatform platform;
  // A replay named on the command line or opened from the desktop: watch it, never play.
  if (line.action == drovik::CommandLine::Action::Watch) {
    drovik::ReplayViewer viewer(platform, platform);
    const int status = viewer.Watch(platform.platform().files, line.file);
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
