// The game's command line: what each one asks for, and what the program says for those that
// open no window.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_status.h"

namespace drovik::test {
namespace {

using Action = CommandLine::Action;

struct LineCase {
  std::vector<std::string_view> args;
  Action action;
  std::string file;     // for Watch
  std::string problem;  // for UsageError: a part of the message
};

TEST(CommandLine, ReadsEachFormTheManualNamesAndRefusesTheRest) {
  const LineCase cases[] = {
      {{}, Action::Play, "", ""},
      {{"--help"}, Action::Help, "", ""},
      {{"-h"}, Action::Help, "", ""},
      {{"--version"}, Action::Version, "", ""},
      {{"--replay", "run.drovik-replay"}, Action::Watch, "run.drovik-replay", ""},
      {{"--replay=a b.drovik-replay"}, Action::Watch, "a b.drovik-replay", ""},
      // A file manager passes the file alone.
      {{"/home/p/run-000001.drovik-replay"}, Action::Watch, "/home/p/run-000001.drovik-replay", ""},
      {{"--", "-odd name"}, Action::Watch, "-odd name", ""},
      // A file that looks like an option is still the replay's, not an option.
      {{"--replay", "--help"}, Action::Watch, "--help", ""},
      {{"--replay"}, Action::UsageError, "", "--replay needs a FILE"},
      {{"--replay="}, Action::UsageError, "", "--replay needs a FILE"},
      {{"--bogus"}, Action::UsageError, "", "unknown option '--bogus'"},
      {{"-platform", "xcb"}, Action::UsageError, "", "unknown option '-platform'"},
      {{"a", "b"}, Action::UsageError, "", "one replay"},
      {{"--replay", "a", "b"}, Action::UsageError, "", "one replay"},
      {{"--replay", "a", "--replay", "b"}, Action::UsageError, "", "twice"},
      // Help wins over what follows it, as it opens no window.
      {{"--help", "--bogus"}, Action::Help, "", ""},
  };
  for (const LineCase& c : cases) {
    std::string shown;
    for (std::string_view arg : c.args) shown += std::string(arg) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.file, c.file);
    if (c.action == Action::UsageError) {
      EXPECT_NE(line.message.find(c.problem), std::string::npos) << line.message;
    } else {
      EXPECT_EQ(line.message, "");
    }
  }
}

TEST(CommandLine, AnswersWithoutAWindowOnlyForHelpVersionAndMistakes) {
  EXPECT_FALSE(AnswerWithoutWindow(ParseCommandLine({})));
  EXPECT_FALSE(AnswerWithoutWindow(ParseCommandLine({"x.drovik-replay"})));

  const auto help = AnswerWithoutWindow(ParseCommandLine({"--help"}));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->exitStatus, kExitOk);
  EXPECT_FALSE(help->error);
  EXPECT_TRUE(help->text.starts_with("Usage: drovik\n"));
  EXPECT_NE(help->text.find("--replay FILE"), std::string::npos);

  const auto version = AnswerWithoutWindow(ParseCommandLine({"--version"}));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->exitStatus, kExitOk);
  EXPECT_FALSE(version->error);
  EXPECT_EQ(version->text, std::string("drovik ") + DROVIK_RELEASE_VERSION + "\nrules 2.00\n");

  // One line of the problem, then the synopsis alone: the options are the help's.
  const auto wrong = AnswerWithoutWindow(ParseCommandLine({"--bogus"}));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->exitStatus, kExitUsage);
  EXPECT_TRUE(wrong->error);
  EXPECT_TRUE(wrong->text.starts_with("drovik: unknown option '--bogus'\nUsage: drovik\n"));
  EXPECT_EQ(wrong->text.find("--help, -h"), std::string::npos);
  EXPECT_TRUE(wrong->text.ends_with("Try 'drovik --help' for more.\n"));
}

}  // namespace
}  // namespace drovik::test
