/*
 * Runs the drovik-scores command line: it prints the score table, makes the score code for a
 * score, or checks a given code against a score. RunScoresTool hands `replay` and `submit` to
 * their own commands first; other arguments go through Parse, which yields either a filled Command
 * or a problem to print. The code and verify commands need nothing but the Command, while ShowList
 * reads a score file into a HighScoreTable and prints it as text or JSON. The trimming and
 * unquoting helpers return views into their argument, so the string behind it has to outlive the
 * result.
 */
#include "tools/scores/scores_tool.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "scoring/grades.h"
#include "scoring/high_score_table.h"
#include "scoring/score_code.h"
#include "scoring/score_list.h"
#include "storage/score_file.h"
#include "text/output_text.h"
#include "tools/scores/replay_command.h"
#include "tools/scores/submit_command.h"

namespace drovik {

namespace {

// A final score includes the game-over bonus of 2 and is held in 16 bits.
constexpr int kLowestFinalScore = 2;
constexpr int kHighestFinalScore = INT16_MAX;

// Covers only the commands parsed here. The help and usage texts print the replay and submit
// synopses straight after it, so it has to end with a line end.
constexpr const char* kSynopsis =
    "Usage: drovik-scores [--file PATH] [--json]\n"
    "       drovik-scores code SCORE\n"
    "       drovik-scores verify SCORE CODE\n"
    "       drovik-scores --help | --version\n";

// Opens with an empty line because it follows the synopses directly. The limits 2 and 32767 are
// spelled out here and in Parse's message, so they have to change together with the two constants
// above.
constexpr const char* kHelp =
    "\n"
    "Shows Drovik's high-score list and checks the score code that the result screen prints\n"
    "after \"Password : \". Never writes the score file.\n"
    "\n"
    "  (no command)       print the score list as the game's Score box shows it: rank, score,\n"
    "                     date and time, grade and name, one entry a line\n"
    "  --file PATH        read the score file at PATH instead of the player's own,\n"
    "                     $XDG_DATA_HOME/drovik/drovik21.ini (XDG_DATA_HOME counts only when\n"
    "                     it is an absolute path; by default ~/.local/share/drovik/drovik21.ini)\n"
    "  --json             print the list as a JSON array of five objects with the keys rank,\n"
    "                     score, stamp, name and grade\n"
    "  code SCORE         print the score code for the final score SCORE (2 to 32767); it\n"
    "                     begins with a blank, as on the result screen\n"
    "  verify SCORE CODE  say whether CODE is the score code for SCORE and, when it is the\n"
    "                     code of another score, which one. CODE may be pasted as the result\n"
    "                     screen shows it: with or without \"Password :\" before it, in straight\n"
    "                     or curly quotes, with blanks around it. Put it in single quotes:\n"
    "                     it can hold characters such as ! # % that the shell would take\n"
    "  --help, -h         print this help\n"
    "  --version          print the release of the game this tool belongs to\n"
    "\n"
    "Exit status:\n"
    "  0   done; also when there is no score file at the player's own location yet (the\n"
    "      list is then empty)\n"
    "  1   verify: the code does not match the score\n"
    "  2   the score file is damaged, or far too large for a score file\n"
    "  3   the score file's check value does not match its scores\n"
    "  64  a malformed command line, or a score outside 2 to 32767\n"
    "  66  --file names a file that does not exist\n"
    "  74  the score file cannot be read: no permission, an I/O error, a folder or another\n"
    "      thing that is not a regular file, a path too long\n";

// A command line that Parse accepted. `score` is filled for Code and Verify, `code` for Verify
// alone; `file` and `json` matter to List only.
struct Command {
  enum class Kind { List, Code, Verify, Help, Version } kind = Kind::List;
  // Without a value the list comes from the player's own file. The difference also decides whether
  // a missing file is an error or just an empty list.
  std::optional<std::string> file;
  bool json = false;
  int16_t score = 0;
  // The CODE argument with Unicode spaces already made plain, but quotes and label still on it;
  // BareCode takes those off when the code is compared.
  std::string code;
};

// Without a `command`, `problem` says why in words that fit after "drovik-scores: "; with one,
// `problem` is empty.
struct Parsed {
  std::optional<Command> command;
  std::string problem;
};

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trimmed(std::string_view text, std::string_view blanks = kBlanks) {
  // For "  ab " the first kept index is 2 and the last is 3, which gives a length of 2. Text of
  // blanks only has no first index and must return early, as substr would throw on npos.
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The Unicode spaces web pages and word processors put where a blank was (a no-break space before
// the code, a thin one inside "Password :"), in UTF-8; each reads as a blank.
constexpr std::string_view kUnicodeSpaces[] = {
    "\u00A0", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000", "\uFEFF"};

// Returns a new string, as a space of two or three bytes shrinks to one blank. Other text is
// copied byte by byte, which keeps multi-byte characters whole. It has to run before Trimmed,
// which knows only the ASCII blanks.
std::string WithPlainBlanks(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  while (!text.empty()) {
    const auto space = std::find_if(std::begin(kUnicodeSpaces), std::end(kUnicodeSpaces),
                                    [&](std::string_view s) { return text.starts_with(s); });
    if (space != std::end(kUnicodeSpaces)) {
      plain += ' ';
      text.remove_prefix(space->size());
    } else {
      plain += text.front();
      text.remove_prefix(1);
    }
  }
  return plain;
}

// Reads " 0042 " as 42; refuses "+5", "4 2", "1" and the empty text. A number too long for an int
// makes from_chars report an error and is refused as well.
std::optional<int16_t> FinalScore(std::string_view text) {
  text = Trimmed(text);
  // from_chars alone would take a minus sign; a final score is written with digits only.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // The range is checked while the value is still an int, so 32768 is refused here and the cast
  // below cannot change the number.
  if (value < kLowestFinalScore || value > kHighestFinalScore) return std::nullopt;
  return static_cast<int16_t>(value);
}

// Quotes as keyboards and chat apps write them. A code never holds one, so a pair of the same
// kind around it is taken off, whichever of the kind opens and closes it.
constexpr std::string_view kDoubleQuotes[] = {"\"", "\u201C", "\u201D"};
constexpr std::string_view kSingleQuotes[] = {"'", "\u2018", "\u2019"};

template <size_t N>
std::string_view WithoutQuotePair(std::string_view text, const std::string_view (&kind)[N]) {
  // The opening quote is cut off before a closing one is looked for, so a lone quote character
  // cannot count as both and stays in place. Lengths come from the quotes themselves because the
  // curly ones take three bytes each in UTF-8.
  for (const std::string_view open : kind) {
    if (!text.starts_with(open)) continue;
    const std::string_view inner = text.substr(open.size());
    for (const std::string_view close : kind)
      if (inner.ends_with(close)) return inner.substr(0, inner.size() - close.size());
  }
  return text;
}

std::string_view Unquoted(std::string_view text) {
  text = Trimmed(text);
  // A shorter result is the sign that a single-quote pair was removed; only otherwise are double
  // quotes tried. At most one pair goes per call, and blanks are trimmed both outside and inside
  // it.
  const std::string_view single = WithoutQuotePair(text, kSingleQuotes);
  return Trimmed(single.size() < text.size() ? single : WithoutQuotePair(text, kDoubleQuotes));
}

// A code as players pass it on: the result screen's line copied whole ("Password :  1234#RZZR"),
// quoted, pasted with a line end, or without its leading blank.
std::string_view BareCode(std::string_view code) {
  constexpr std::string_view kLabel = "Password";
  code = Unquoted(code);
  if (code.starts_with(kLabel)) {
    // The label goes only when a colon follows it, with or without blanks between. Quotes may
    // stand around the whole line or around the code alone: Password : '1234#RZZR' loses the label
    // first and then the quotes, leaving 1234#RZZR.
    const std::string_view rest = Trimmed(code.substr(kLabel.size()));
    if (rest.starts_with(':')) code = Unquoted(rest.substr(1));
  }
  return code;
}

// The score whose code `bare` is, if any: a code begins with its score's digits.
std::optional<int16_t> ScoreOfCode(std::string_view bare) {
  // For "1234#RZZR" the leading digits give the candidate 1234. Text that starts with no digit
  // yields an empty piece, which FinalScore refuses.
  const std::optional<int16_t> score =
      FinalScore(bare.substr(0, bare.find_first_not_of("0123456789")));
  // The digits alone prove nothing, so the candidate's code is made afresh and compared in full.
  // It passes through BareCode too, because a made code starts with a blank that `bare` no longer
  // has.
  if (!score || BareCode(MakeScoreCode(*score)) != bare) return std::nullopt;
  return score;
}

bool IsOption(std::string_view arg) {
  // "-5" is a (bad) score, not an option.
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// Goes through the arguments once, setting options and collecting the other words, then judges the
// words by the first one. The first problem met is the one reported.
Parsed Parse(const std::vector<std::string>& args) {
  Command command;
  std::vector<std::string_view> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Help and version end the parsing at once: what follows them is not checked, but a mistake
    // before them is still reported.
    if (arg == "--help" || arg == "-h") {
      command.kind = Command::Kind::Help;
      return {command, {}};
    }
    if (arg == "--version") {
      command.kind = Command::Kind::Version;
      return {command, {}};
    }
    if (arg == "--json") {
      command.json = true;
    } else if (arg == "--file" || arg.starts_with("--file=")) {
      if (command.file) return {{}, "--file is given twice"};
      if (arg == "--file") {
        if (i + 1 == args.size()) return {{}, "--file needs a PATH"};
        // Takes the next argument whatever it looks like, so in `--file --help` the path is
        // "--help".
        command.file = args[++i];
      } else {
        // Splits at the first equals sign only: `--file=a=b` names the file "a=b".
        command.file = std::string(arg.substr(arg.find('=') + 1));
      }
      if (command.file->empty()) return {{}, "--file needs a PATH"};
    } else if (IsOption(arg)) {
      return {{}, "unknown option '" + std::string(arg) + "'"};
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty()) return {command, {}};

  const std::string_view verb = words[0];
  // The count includes the command word itself; 0 marks a word that is no command.
  const size_t wanted = verb == "code" ? 2 : verb == "verify" ? 3 : 0;
  if (wanted == 0) return {{}, "unknown command '" + std::string(verb) + "'"};
  if (words.size() != wanted)
    return {{},
            std::string(verb) + (wanted == 2 ? " takes one SCORE" : " takes a SCORE and a CODE")};
  if (command.file || command.json)
    return {{}, "--file and --json go with the list only, not with " + std::string(verb)};
  const std::optional<int16_t> score = FinalScore(WithPlainBlanks(words[1]));
  if (!score) return {{}, "'" + std::string(words[1]) + "' is not a final score from 2 to 32767"};
  command.kind = wanted == 2 ? Command::Kind::Code : Command::Kind::Verify;
  command.score = *score;
  if (wanted == 3) command.code = WithPlainBlanks(words[2]);
  return {command, {}};
}

// Prints one line for each piece between carriage returns, including the piece after the last one:
// "a\rb" gives two lines.
void PrintList(const HighScoreTable& table, std::ostream& out) {
  // The game's own text, whose lines a message box separates by carriage returns.
  const std::string text = ScoreListText(table);
  std::string_view rest = text;
  for (size_t end = rest.find('\r');; end = rest.find('\r')) {
    out << TerminalText(rest.substr(0, end)) << '\n';
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

void PrintJson(const HighScoreTable& table, std::ostream& out) {
  out << "[\n";
  // Ranks count from 1, and each place in the table is written, filled or not, so the array has a
  // fixed length. The last object goes without a comma, which JSON does not allow there.
  for (int n = 1; n <= HighScoreTable::kSize; ++n) {
    const HighScoreEntry& entry = table.at(n);
    const int32_t score = entry.score;
    // The label's blanks only align the list's columns.
    const std::string_view grade = Trimmed(GradeLabel(score), " ");
    out << "  {\"rank\": " << n << ", \"score\": " << score
        << ", \"stamp\": " << JsonString(entry.stamp) << ", \"name\": " << JsonString(entry.name)
        << ", \"grade\": " << JsonString(grade) << (n < HighScoreTable::kSize ? "},\n" : "}\n");
  }
  out << "]\n";
}

// Nothing is written to `out` until the file has been accepted, so a failure leaves it empty. With
// no path, or no file at the default one, the untouched table is printed and the status is still
// 0.
int ShowList(const Command& command, std::ostream& out, std::ostream& err, const Environment& env) {
  const std::optional<std::string> path = command.file ? command.file : DefaultScoreFilePath(env);
  HighScoreTable table;
  if (!path) {
    err << kTool << ": no score file: neither XDG_DATA_HOME nor HOME names a data folder; "
        << "the list is empty\n";
  } else {
    // A line of the tool's on why the file gives no list.
    const auto report = [&](std::string_view message, std::string_view why) {
      // The parentheses matter: kTool is a plain pointer, and only a std::string on one side makes
      // the plus join text.
      return kTool + (": " + *path) + ": " + std::string(message) + " (" + std::string(why) + ")\n";
    };
    PosixFileStore files(std::nullopt);
    const FileReadResult file = files.ReadFile(*path, kMaxScoreFileBytes);
    // This has to be tested before ReadFailureOf, which is given the "no such score file" message
    // for a missing file.
    if (file.status == FileReadResult::Status::Missing && !command.file) {
      // Before the first game over there is no file; the game then shows an empty list too.
      err << kTool << ": no score file at " << *path << "; the list is empty\n";
    } else if (const std::optional<ReadFailure> failed = ReadFailureOf(
                   file,
                   {// A file asked for by name is a mistyped path more likely than an empty table.
                    kTool + (": " + *path) + ": no such score file\n",
                    // Not damage: the file may be intact, only out of this program's reach.
                    [&](const std::string& why) {
                      return report("the score file cannot be read",
                                    why.empty() ? "a read error" : why);
                    },
                    report(kDamageMessage, "the file is far too large for a score file")})) {
      err << failed->message;
      return failed->exit;
    } else {
      // Both bad outcomes return at once, so whatever the table holds by then is not printed.
      switch (ParseScoreFile(file.bytes, table)) {
        case LoadOutcome::Ok:
          break;
        case LoadOutcome::Damaged:
          err << report(kDamageMessage, "the score data is damaged");
          return kExitDamaged;
        case LoadOutcome::Mismatch:
          err << report(kMismatchMessage, "the check value does not match the scores");
          return kExitMismatch;
      }
    }
  }
  if (command.json) {
    PrintJson(table, out);
  } else {
    PrintList(table, out);
  }
  return kExitOk;
}

}  // namespace

std::optional<std::string> DefaultScoreFilePath(const Environment& env) {
  // The game's own rule, over the data folder the game would find in this environment.
  PosixFileStore files(DataFolderFor(env));
  return ScoreFilePath(files);
}

int RunScoresTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const Environment& env) {
  // Both are recognised only as the very first argument and come before Parse, which would reject
  // their own options, such as --to, as unknown.
  if (!args.empty() && args[0] == "replay")
    return RunReplayCommand({args.begin() + 1, args.end()}, out, err);
  if (!args.empty() && args[0] == "submit")
    return RunSubmitCommand({args.begin() + 1, args.end()}, out, err);
  const Parsed parsed = Parse(args);
  if (!parsed.command) {
    err << kTool << ": " << parsed.problem << "\n"
        << kSynopsis << kReplaySynopsis << kSubmitSynopsis
        << "Try 'drovik-scores --help' for more.\n";
    return kExitUsage;
  }
  const Command& command = *parsed.command;
  switch (command.kind) {
    case Command::Kind::Help:
      out << kSynopsis << kReplaySynopsis << kSubmitSynopsis << kHelp << "\nReplays:\n"
          << kReplayHelp << kSubmitHelp;
      return kExitOk;
    case Command::Kind::Version:
      out << kTool << " " << DROVIK_RELEASE_VERSION << "\n";
      return kExitOk;
    case Command::Kind::Code:
      // Printed as made, without BareCode, so the leading blank stays.
      out << MakeScoreCode(command.score) << "\n";
      return kExitOk;
    case Command::Kind::Verify: {
      const std::string_view given = BareCode(command.code);
      // Both sides are reduced in the same way, so blanks, quotes and the label cannot cause a
      // mismatch. The comparison stays in one statement because the view on the right points into
      // the text MakeScoreCode returns, which may be gone after it.
      const bool matches = given == BareCode(MakeScoreCode(command.score));
      // Checking the code of 1234 against 500 prints "the code does not match score 500; it is the
      // code of score 1234" and ends with kExitNoMatch.
      out << "the code " << (matches ? "matches" : "does not match") << " score " << command.score;
      // A player who copied the wrong run's code, or claims more than the code shows.
      if (const std::optional<int16_t> other = matches ? std::nullopt : ScoreOfCode(given))
        out << "; it is the code of score " << *other;
      out << "\n";
      return matches ? kExitOk : kExitNoMatch;
    }
    case Command::Kind::List:
      return ShowList(command, out, err, env);
  }
  // Each case above returns, so this is reached only if `kind` holds none of the named values.
  return kExitUsage;
}

}  // namespace drovik
