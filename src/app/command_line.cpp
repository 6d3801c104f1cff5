/*
 * Turns the arguments into one action with its file or message, then turns that action into text,
 * output stream and exit status when no window is needed. Parsing goes left to right and stops at
 * the first help, version or error, so "--help --bad" prints the help while "--bad --help" is an
 * error. Files are only counted once every argument has been read.
 */
#include "app/command_line.h"

#include "game/rules_version.h"
#include "platform/exit_status.h"

namespace drovik {

namespace {

// The first blank line must stay right after the synopsis: a usage error prints only what stands
// before it.
constexpr std::string_view kUsage =
    "Usage: drovik\n"
    "       drovik [--replay] FILE\n"
    "       drovik --help | --version\n"
    "\n"
    "Dodge the falling discs with the mouse. With a replay FILE (a .drovik-replay file), show\n"
    "that recorded run in the window instead of playing.\n"
    "\n"
    "  --replay FILE  watch the run recorded in FILE\n"
    "  --help, -h     print this help\n"
    "  --version      print the release and the version of the game's rules\n";

// The text goes to the field that the action uses; for the other actions it is dropped.
CommandLine Action(CommandLine::Action action, std::string text = {}) {
  CommandLine line;
  line.action = action;
  if (action == CommandLine::Action::Watch) line.file = std::move(text);
  if (action == CommandLine::Action::UsageError) line.message = std::move(text);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  using enum CommandLine::Action;
  std::vector<std::string_view> files;
  bool replayOption = false;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      return Action(Help);
    } else if (options && arg == "--version") {
      return Action(Version);
    } else if (options && arg == "--replay") {
      if (replayOption) return Action(UsageError, "--replay is given twice");
      if (i + 1 == args.size()) return Action(UsageError, "--replay needs a FILE");
      replayOption = true;
      // The next argument is taken whatever it looks like, so "--replay --help" watches a file
      // named "--help".
      files.push_back(args[++i]);
    } else if (options && arg.starts_with("--replay=")) {
      if (replayOption) return Action(UsageError, "--replay is given twice");
      replayOption = true;
      // Cut at the first '=', so "--replay=a=b" names "a=b".
      files.push_back(arg.substr(arg.find('=') + 1));
      if (files.back().empty()) return Action(UsageError, "--replay needs a FILE");
    } else if (options && arg.size() > 1 && arg.starts_with('-')) {
      return Action(UsageError, "unknown option '" + std::string(arg) + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return Action(Play);
  if (files.size() > 1) return Action(UsageError, "only one replay FILE can be watched at a time");
  return Action(Watch, std::string(files.front()));
}

std::optional<CommandLineAnswer> AnswerWithoutWindow(const CommandLine& parsed) {
  switch (parsed.action) {
    case CommandLine::Action::Help:
      return CommandLineAnswer{std::string(kUsage), false, kExitOk};
    case CommandLine::Action::Version:
      return CommandLineAnswer{
          std::string("drovik ") + DROVIK_RELEASE_VERSION + "\nrules " + kRulesVersion + "\n",
          false, kExitOk};
    case CommandLine::Action::UsageError:
      // The + 1 keeps the line end of the synopsis's last line but not the blank line after it.
      return CommandLineAnswer{"drovik: " + parsed.message + "\n" +
                                   std::string(kUsage.substr(0, kUsage.find("\n\n") + 1)) +
                                   "Try 'drovik --help' for more.\n",
                               true, kExitUsage};
    case CommandLine::Action::Play:
    case CommandLine::Action::Watch:
      break;
  }
  return std::nullopt;
}

}  // namespace drovik
