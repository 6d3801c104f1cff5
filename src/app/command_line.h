// What the game's command line asks for, read the same way by every desktop build: play, watch a
// replay, or print the help or the version and end. One text of usage for all of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drovik {

struct CommandLine {
  enum class Action {
    Play,
    Watch,  // `file` names the replay
    Help,
    Version,
    UsageError,  // `message` says what is wrong, in one line without the program's name
  };
  Action action = Action::Play;
  std::string file;
  std::string message;
};

// `args` without the program's name. "--replay FILE" watches; so does a FILE alone, as a file
// manager opens a replay through the desktop entry. "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args);

// What the program says and how it ends for a command line that opens no window.
struct CommandLineAnswer {
  std::string text;    // ends with a line end
  bool error = false;  // for standard error rather than standard output
  int exitStatus = 0;
};

// The help, the version ("drovik RELEASE", then the rules its replays are recorded under), or an
// unusable command line's problem on one line followed by the usage; nothing for Play and Watch.
std::optional<CommandLineAnswer> AnswerWithoutWindow(const CommandLine& parsed);

}  // namespace drovik
