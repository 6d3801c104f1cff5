// drovik-scores: what each invocation prints and how it exits, on small score files.
#include <gtest/gtest.h>
#include <stdlib.h>    // mkdtemp
#include <sys/stat.h>  // mkfifo

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scoring/grades.h"
#include "scoring/score_code.h"
#include "scoring/score_list.h"
#include "storage/score_file.h"
#include "support/table_rows.h"
#include "text/output_text.h"
#include "tools/scores/scores_tool.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;

using test::MakeTable;

const HighScoreTable kFull = MakeTable({{7501, "2026/01/02 03:04:05", "山田 太郎"},
                                        {2600, "2026/01/01 10:00:00", "Ann"},
                                        {900, "2025/12/31 23:59:59", "Bob"},
                                        {81, "2025/12/30 08:00:00", "Cy"},
                                        {2, "2025/12/29 07:00:00", "Dee"}});

// The game's Score box, its carriage returns made line feeds.
std::string ListText(const HighScoreTable& table) {
  std::string text = ScoreListText(table);
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text + "\n";
}

struct Result {
  int status;
  std::string out;
  std::string err;
};

// A case that depends on the player's folders has to pass its own env; the default is an empty
// Environment, so the expected results do not hang on the home folder of whoever runs the tests.
Result Invoke(const std::vector<std::string>& args, const Environment& env = {}) {
  std::ostringstream out, err;
  const int status = RunScoresTool(args, out, err, env);
  return {status, out.str(), err.str()};
}

class ScoresToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the six X's in place, so it needs a writable
    // buffer, and dir_ can be set only after the call. If the call fails, the fatal assertion in
    // SetUp keeps the test body from running.
    std::string pattern = (fs::temp_directory_path() / "drovik-scores-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const fs::path& relative, const std::string& bytes) {
    const fs::path path = dir_ / relative;
    // The relative path may name folders that do not exist yet, as "xdg/drovik/drovik21.ini" does.
    // The bytes are also kept in written_ under the full path, which is what ExpectFilesUntouched
    // compares with; a file made in another way would be reported there as a stranger.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    written_[path.string()] = bytes;
    return path.string();
  }

  // The tool only reads: every file is as it was written, and no other file has appeared.
  void ExpectFilesUntouched() const {
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(dir_)) {
      // Folders and the FIFO are passed over. Opening the FIFO here would block, since nothing
      // writes to it.
      if (!item.is_regular_file()) continue;
      std::ifstream in(item.path(), std::ios::binary);
      found[item.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Comparing whole maps catches three things at once: a file whose bytes changed, one that has
    // gone and one that was added.
    EXPECT_EQ(found, written_);
  }

  fs::path dir_;
  std::map<std::string, std::string> written_;
};

TEST_F(ScoresToolTest, EachInvocationPrintsItsListOrItsErrorAndExitsWithItsStatus) {
  const std::string full = ScoreFileBytes(kFull);
  std::string edited = full;
  // The first score's digits changed in place: the check value no longer matches.
  edited.replace(0, ScrambleDigits(" 7501").size(), ScrambleDigits(" 7500"));
  // Both scores have five characters before scrambling, so the edit should keep the layout and
  // leave the rest of the line alone. This check makes sure the edit had an effect, as otherwise
  // the mismatch case would be run on a good file.
  ASSERT_NE(edited, full);

  const std::string fullPath = Write("full.ini", full);
  const std::string emptyPath = Write("empty.ini", ScoreFileBytes({}));
  const std::string cutPath = Write("cut.ini", full.substr(0, full.size() / 2));
  const std::string editedPath = Write("edited.ini", edited);
  // One byte above the limit is the smallest size that has to be refused for being too large.
  const std::string hugePath = Write("huge.ini", std::string(kMaxScoreFileBytes + 1, '1'));
  const std::string missingPath = (dir_ / "missing.ini").string();
  // A FIFO with no writer: opening it for reading the usual way would never return.
  const std::string fifoPath = (dir_ / "fifo.ini").string();
  ASSERT_EQ(::mkfifo(fifoPath.c_str(), 0644), 0) << std::strerror(errno);
  // A name of 5000 characters is beyond what common file systems take, so the system itself
  // refuses the path with ENAMETOOLONG. The case expects the system's own text for that error, in
  // whatever wording strerror gives it.
  const std::string longPath = (dir_ / std::string(5000, 'n')).string();
  const std::string unreadable = ": the score file cannot be read (";
  const std::string home = (dir_ / "home").string();
  Write("xdg/drovik/drovik21.ini", full);
  // The home folder is named but nothing is written in it. The first environment therefore finds
  // its list under xdg, and the relative one has to fall back to homeFile, which does not exist.
  const Environment xdg{(dir_ / "xdg").string(), home, {}};
  const Environment relativeXdg{"xdg", home, {}};
  const std::string homeFile = home + "/.local/share/drovik/drovik21.ini";
  // A missing file is judged by how it was chosen. One named with --file ends with kExitNoInput
  // and prints no list, while the player's own file may be absent: the cleared list is printed
  // with kExitOk, and stderr names the place or the variable concerned.
  const std::string cleared = ListText({});
  const std::string usage = "Usage: drovik-scores";

  // The output has to equal out exactly, but errHas need only occur somewhere in the error text,
  // so the usage cases can share the first words of the usage message. The score cases stand just
  // outside the accepted range of 2 to 32767: 1 below it and 32768 above it.
  const struct Case {
    const char* what;
    std::vector<std::string> args;
    Environment env;
    ExitStatus status;
    std::string out;
    std::string errHas;  // empty: nothing on stderr
  } cases[] = {
      {"full table", {"--file", fullPath}, {}, kExitOk, ListText(kFull), ""},
      {"--file=PATH", {"--file=" + fullPath}, {}, kExitOk, ListText(kFull), ""},
      {"empty table", {"--file", emptyPath}, {}, kExitOk, cleared, ""},
      {"line cut short", {"--file", cutPath}, {}, kExitDamaged, "", kDamageMessage},
      {"far too large", {"--file", hugePath}, {}, kExitDamaged, "", kDamageMessage},
      {"score edited", {"--file", editedPath}, {}, kExitMismatch, "", kMismatchMessage},
      {"a folder, not a file",
       {"--file", dir_.string()},
       {},
       kExitUnreadable,
       "",
       dir_.string() + unreadable + "it is a folder)"},
      {"a FIFO",
       {"--file", fifoPath},
       {},
       kExitUnreadable,
       "",
       fifoPath + unreadable + "it is not a regular file)"},
      {"a path too long",
       {"--file", longPath},
       {},
       kExitUnreadable,
       "",
       unreadable + std::strerror(ENAMETOOLONG) + ")"},
      {"no file there",
       {"--file", missingPath},
       {},
       kExitNoInput,
       "",
       missingPath + ": no such score file"},
      {"no file in a folder that is a file",
       {"--file", fullPath + "/drovik21.ini"},
       {},
       kExitNoInput,
       "",
       "no such score file"},
      {"the player's file", {}, xdg, kExitOk, ListText(kFull), ""},
      {"relative XDG_DATA_HOME is ignored", {}, relativeXdg, kExitOk, cleared, homeFile},
      {"no home at all", {}, {}, kExitOk, cleared, "HOME"},
      {"score 1 is below any final score", {"code", "1"}, {}, kExitUsage, "", usage},
      {"score beyond 16 bits", {"code", "32768"}, {}, kExitUsage, "", usage},
      {"negative score", {"code", "-5"}, {}, kExitUsage, "", usage},
      {"score with a letter", {"code", "12x"}, {}, kExitUsage, "", usage},
      {"code without a score", {"code"}, {}, kExitUsage, "", usage},
      {"code with two scores", {"code", "100", "200"}, {}, kExitUsage, "", usage},
      {"verify without a code", {"verify", "100"}, {}, kExitUsage, "", usage},
      {"verify with a bad score", {"verify", "0", MakeScoreCode(2)}, {}, kExitUsage, "", usage},
      {"unknown option", {"--bogus"}, {}, kExitUsage, "", usage},
      {"unknown command", {"list"}, {}, kExitUsage, "", usage},
      {"--file without a path", {"--file"}, {}, kExitUsage, "", usage},
      {"--json with code", {"code", "100", "--json"}, {}, kExitUsage, "", usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Invoke(c.args, c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.errHas.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }
  }
  // This runs after the last case, so it covers all the invocations together, among them those
  // that fell back to a home folder with no file in it.
  ExpectFilesUntouched();
}

TEST_F(ScoresToolTest, HelpNamesEveryOptionAndCommand) {
  const Result r = Invoke({"--help"});
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.err, "");
  for (const char* word :
       {"--file PATH", "--json", "code SCORE", "verify SCORE CODE", "--help", "--version"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(ScoresToolTest, VersionNamesTheReleaseWhateverElseIsGiven) {
  // The first element spells out its type because the list's element type is deduced from it; the
  // bare braces after it are then read as vectors of strings too. The last case shows that an
  // unknown option beside --version does not turn the result into a usage error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--json", "--version"}, {"--version", "--bogus"}}) {
    const Result r = Invoke(args);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.out, std::string("drovik-scores ") + DROVIK_RELEASE_VERSION + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(ScoreCodeCheckTest, EveryFinalScoresPrintedCodeVerifies) {
  // The counter is an int because an int16_t could not pass INT16_MAX, and the loop would have no
  // end. All 32766 scores from 2 to 32767 are tried, and the loop breaks at the first failure so
  // that one fault does not fill the log with thousands of messages.
  for (int score = 2; score <= INT16_MAX; ++score) {
    const std::string s = std::to_string(score);
    const Result code = Invoke({"code", s});
    const std::string expected = MakeScoreCode(static_cast<int16_t>(score));
    if (code.status != kExitOk || code.out != expected + "\n") {
      ADD_FAILURE() << "code " << s << " printed '" << code.out << "', status " << code.status;
      break;
    }
    const Result verify = Invoke({"verify", s, expected});
    // The refusal says "does not match", which does not contain "matches", so this search tells
    // the two answers apart.
    if (verify.status != kExitOk || verify.out.find("matches") == std::string::npos) {
      ADD_FAILURE() << "verify " << s << " '" << expected << "': " << verify.out;
      break;
    }
  }
}

TEST(ScoreCodeCheckTest, CodeIsAcceptedAsPlayersPassItOn) {
  const std::string code = MakeScoreCode(4321);
  // The code starts with a blank, which is easily lost in copying; bare is the code without it.
  const std::string bare = code.substr(1);
  // The result screen's line as it shows, copied whole.
  const std::string line = "Password : " + code;
  const char* matches = "the code matches score 4321\n";
  const char* differs = "the code does not match score 4321\n";
  // Quotes may stand round the code alone or round the whole labelled line, and blanks may stand
  // inside or outside them. The label comes off once, so a doubled one is refused. A blank within
  // the code is not removed: "43 21" followed by the tail does not match.
  const struct {
    std::string given;
    const char* out;
  } cases[] = {
      {code, matches},
      {bare, matches},
      {code + "\n", matches},
      {"\t " + code + " \r\n", matches},
      {"'" + code + "'", matches},
      {"' " + bare + "'", matches},
      {"\"" + bare + "\"", matches},
      {"\u201C" + bare + "\u201D", matches},  // as chat apps send double quotes
      {"\u2018" + bare + "\u2019", matches},  // and single ones
      {"\u201D" + bare + "\u201D", matches},  // both quotes alike, as some keyboards write them
      {" \u201C " + code + " \u201D ", matches},
      {line, matches},
      {"Password : " + bare, matches},
      {"Password:" + bare, matches},
      {"  " + line + "\r\n", matches},
      {"'" + line + "'", matches},
      {"\u201C" + line + "\u201D", matches},
      {"Password : \u2018" + bare + "\u2019", matches},
      // Web pages give blanks as no-break and other Unicode spaces.
      {"\u00A0" + bare, matches},
      {"Password\u00A0:\u00A0\u00A0" + bare + "\u00A0", matches},
      {"\uFEFF" + code + "\u3000", matches},
      {"\u2007\u202F\u2000\u200A" + code, matches},
      {"Password\u2009:" + code, matches},
      // Only a quote pair, only the screen's label, only blanks come off.
      {"'" + bare + "\"", differs},
      {"\u201C" + bare, differs},
      {"Password " + bare, differs},
      {"Score : " + bare, differs},
      {line + " x", differs},
      {"Password : Password : " + bare, differs},
      {bare.substr(0, 2) + " " + bare.substr(2), differs},
      {bare.substr(0, 2) + "\u00A0" + bare.substr(2), differs},
  };
  for (const auto& c : cases) {
    const Result r = Invoke({"verify", "4321", c.given});
    EXPECT_EQ(r.out, c.out) << c.given;
    // The expected status follows from the expected text. One side is made a std::string so that
    // the characters are compared and not the two pointers.
    EXPECT_EQ(r.status, std::string(c.out) == matches ? kExitOk : kExitNoMatch) << c.given;
  }
}

TEST(ScoreCodeCheckTest, AMismatchNamesTheScoreWhoseCodeItIs) {
  const std::string code1236 = MakeScoreCode(1236);
  std::string altered = code1236;
  // The last symbol becomes Q, or X if it was Q already, so the altered code is sure to differ
  // from the real one.
  altered.back() = altered.back() == 'Q' ? 'X' : 'Q';
  // The digits of one score before the tail of another.
  const std::string mixed = " 1236" + MakeScoreCode(1234).substr(5);
  const char* plain = "the code does not match score 1234\n";
  // Naming another score calls for a whole code that belongs to it, and the label and quotes come
  // off first here as well. The pair 2 and 32767 makes sure that both ends of the range are found.
  const struct {
    std::string score;
    std::string given;
    std::string out;
  } cases[] = {
      {"1234", code1236, "the code does not match score 1234; it is the code of score 1236\n"},
      {"1234", "Password : \u201C" + code1236.substr(1) + "\u201D",
       "the code does not match score 1234; it is the code of score 1236\n"},
      {"2", MakeScoreCode(32767),
       "the code does not match score 2; it is the code of score 32767\n"},
      {"32767", MakeScoreCode(2),
       "the code does not match score 32767; it is the code of score 2\n"},
      {"1234", altered, plain},
      {"1234", mixed, plain},
      {"1234", " 0" + code1236.substr(1), plain},  // a leading zero is no score's code
      {"1234", "", plain},
  };
  for (const auto& c : cases) {
    const Result r = Invoke({"verify", c.score, c.given});
    // A code that belongs to another score is still a failed check, so the status is the same
    // whether or not that score is named.
    EXPECT_EQ(r.status, kExitNoMatch) << c.given;
    EXPECT_EQ(r.out, c.out) << c.given;
  }
}

TEST(ScoreCodeCheckTest, AnyOneSymbolChangedOrMissingIsRejected) {
  // The symbols in use, read off the codes themselves.
  std::set<char> symbols;
  // A step of 7 reads 4681 codes, from score 2 to score 32762, instead of all of them. The leading
  // blank is cut off and digits are left out, so what is collected are the symbols of the tails.
  for (int score = 2; score <= INT16_MAX; score += 7)
    for (char c : MakeScoreCode(static_cast<int16_t>(score)).substr(1))
      if (c < '0' || c > '9') symbols.insert(c);
  // With a single symbol there would be nothing to exchange it for, and the loops below would test
  // no changed code at all.
  ASSERT_GE(symbols.size(), 2u);

  for (int score : {2, 81, 1234, 7501, 32767}) {
    const std::string s = std::to_string(score);
    const std::string code = MakeScoreCode(static_cast<int16_t>(score));
    // The tail begins at the first character that is neither a blank nor a digit. The digits
    // before it are left alone, since changing them would be a change of score and not of one
    // symbol.
    const size_t tail = code.find_first_not_of(" 0123456789");
    ASSERT_NE(tail, std::string::npos) << "no tail to change for " << score;
    // The highest score takes the one below it, 32766, because 32768 does not fit in an int16_t.
    const int neighbour = score < INT16_MAX ? score + 1 : score - 1;
    // The list opens with a code one character short, a code one symbol too long and the whole
    // code of a neighbouring score. The loops then add one code for each other symbol at each
    // place: a tail of 4 places and 10 symbols would give 4 * 9 = 36.
    std::vector<std::string> wrong = {code.substr(0, code.size() - 1), code + *symbols.begin(),
                                      MakeScoreCode(static_cast<int16_t>(neighbour))};
    for (size_t at = tail; at < code.size(); ++at) {
      for (char symbol : symbols) {
        if (symbol == code[at]) continue;
        std::string changed = code;
        changed[at] = symbol;
        wrong.push_back(changed);
      }
    }
    for (const std::string& given : wrong) {
      const Result r = Invoke({"verify", s, given});
      EXPECT_EQ(r.status, kExitNoMatch) << score << " '" << given << "'";
      // Only part of the sentence is looked for, because the neighbour's code may also be answered
      // with the name of its own score.
      EXPECT_NE(r.out.find("does not match"), std::string::npos);
    }
  }
}

// Names and stamps are whatever an edited file holds; neither the JSON nor the terminal may
// be broken by them.
TEST(OutputTextTest, NamesBecomeValidUtf8WithEveryControlCharacterEscaped) {
  const std::string fffd = "\xEF\xBF\xBD";
  const auto replaced = [&fffd](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += fffd;
    return text;
  };
  // The two forms treat the same text differently. JSON keeps a control character readable as an
  // escape, while the terminal gets U+FFFD in its place; quotes and backslashes are escaped in
  // JSON alone. In broken UTF-8 a sequence that began well and was cut short gives one U+FFFD, so
  // E5 B1 gives one. Bytes that cannot form a character give one each, so the overlong forms give
  // 2 + 3 + 4 = 9.
  const struct {
    std::string text;
    std::string json;  // without the quotes
    std::string terminal;
  } cases[] = {
      {"山田 太郎", "山田 太郎", "山田 太郎"},
      {"a\"b\\c", "a\\\"b\\\\c", "a\"b\\c"},
      {"\x01\t\x1b[2J\x7f", "\\u0001\\u0009\\u001b[2J\\u007f", replaced(3) + "[2J" + fffd},
      {"\xC2\x9B", "\\u009b", fffd},                                 // the 8-bit terminal escape
      {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},  // beyond 16 bits
      {"a\xFF", "a" + fffd, "a" + fffd},
      // 山 cut short by another character and by the end of the text
      {"\xE5\xB1x\xE5\xB1", fffd + "x" + fffd, fffd + "x" + fffd},
      // "/" in overlong forms of two, three and four bytes
      {"\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF", replaced(9), replaced(9)},
      {"\xED\xA0\x80", replaced(3), replaced(3)},      // a surrogate
      {"\xF4\x90\x80\x80", replaced(4), replaced(4)},  // beyond U+10FFFF
      // The bidirectional controls, each end of both ranges, and their neighbours, which stay.
      {"a\u202Ab\u202Ec", "a\\u202ab\\u202ec", "a" + fffd + "b" + fffd + "c"},
      {"\u2066\u2069", "\\u2066\\u2069", replaced(2)},
      {"\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonString(c.text), "\"" + c.json + "\"") << c.text;
    EXPECT_EQ(TerminalText(c.text), c.terminal) << c.text;
  }
}

std::string Grade(int32_t score) {
  std::string label(GradeLabel(score));
  // Blanks that pad the label at its end are cut off. For a label of blanks alone the search gives
  // npos, and npos + 1 wraps to 0, so the result is an empty string.
  return label.substr(0, label.find_last_not_of(' ') + 1);
}

TEST_F(ScoresToolTest, JsonHoldsEveryEntryAndANameCannotBreakIt) {
  // The override would show the names and scores after it reversed.
  const HighScoreTable table = MakeTable({{7501, "2026/01/02 03:04:05", "山田 太郎"},
                                          {900, "\x1b[J", "a\"b\\\x01"},
                                          {80, "2026/01/03 00:00:00", "\u202Eevil"},
                                          {0, "", ""},
                                          {0, "", ""}});
  const std::string bytes = ScoreFileBytes(table);
  HighScoreTable read;
  // Reading the bytes back first proves that the file holds the odd names and stamps unchanged.
  // Whatever is escaped or replaced further down is then the work of the tool's output and not of
  // the file format.
  ASSERT_EQ(ParseScoreFile(bytes, read), LoadOutcome::Ok);
  ASSERT_EQ(read, table);
  const std::string path = Write("odd.ini", bytes);

  const Result json = Invoke({"--json", "--file", path});
  EXPECT_EQ(json.status, kExitOk);
  EXPECT_EQ(json.err, "");
  std::string expected = "[\n";
  expected += "  {\"rank\": 1, \"score\": 7501, \"stamp\": \"2026/01/02 03:04:05\", \"name\": ";
  expected += "\"山田 太郎\", \"grade\": \"" + Grade(7501) + "\"},\n";
  expected += "  {\"rank\": 2, \"score\": 900, \"stamp\": \"\\u001b[J\", \"name\": ";
  expected += "\"a\\\"b\\\\\\u0001\", \"grade\": \"" + Grade(900) + "\"},\n";
  expected += "  {\"rank\": 3, \"score\": 80, \"stamp\": \"2026/01/03 00:00:00\", \"name\": ";
  expected += "\"\\u202eevil\", \"grade\": \"" + Grade(80) + "\"},\n";
  // Rows with a score of 0 are listed as well, so the array has five entries however few games
  // were played. The fifth ends without a comma, as JSON requires.
  for (int rank = 4; rank <= 5; ++rank) {
    expected += "  {\"rank\": " + std::to_string(rank) +
                ", \"score\": 0, \"stamp\": \"\", \"name\": \"\", \"grade\": \"" + Grade(0) +
                (rank < 5 ? "\"},\n" : "\"}\n");
  }
  EXPECT_EQ(json.out, expected + "]\n");

  const Result list = Invoke({"--file", path});
  EXPECT_EQ(list.status, kExitOk);
  // The same file is now printed as plain text. Neither raw control character may be left anywhere
  // in it, and the checks below look for the U+FFFD that stands in its place.
  EXPECT_EQ(list.out.find_first_of("\x01\x1b"), std::string::npos);
  EXPECT_EQ(list.out.find("\u202E"), std::string::npos);
  EXPECT_NE(list.out.find("\xEF\xBF\xBD[J"), std::string::npos) << list.out;
  // The literal is split because a hex escape takes in all the hex digits that follow it: written
  // as one piece, the "e" of "evil" would be read as part of \xBD.
  EXPECT_NE(list.out.find("\xEF\xBF\xBD"
                          "evil"),
            std::string::npos)
      << list.out;
}

}  // namespace
}  // namespace drovik
