// drovik-scores: what each invocation prints and how it exits, on small score files.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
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
#include "tools/scores/output_text.h"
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

Result Invoke(const std::vector<std::string>& args, const Environment& env = {}) {
  std::ostringstream out, err;
  const int status = RunScoresTool(args, out, err, env);
  return {status, out.str(), err.str()};
}

class ScoresToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "drovik-scores-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const fs::path& relative, const std::string& bytes) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    written_[path.string()] = bytes;
    return path.string();
  }

  // The tool only reads: every file is as it was written, and no other file has appeared.
  void ExpectFilesUntouched() const {
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(dir_)) {
      if (!item.is_regular_file()) continue;
      std::ifstream in(item.path(), std::ios::binary);
      found[item.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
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
  ASSERT_NE(edited, full);

  const std::string fullPath = Write("full.ini", full);
  const std::string emptyPath = Write("empty.ini", ScoreFileBytes({}));
  const std::string cutPath = Write("cut.ini", full.substr(0, full.size() / 2));
  const std::string editedPath = Write("edited.ini", edited);
  const std::string missingPath = (dir_ / "missing.ini").string();
  const std::string home = (dir_ / "home").string();
  Write("xdg/drovik/drovik21.ini", full);
  const Environment xdg{(dir_ / "xdg").string(), home, {}};
  const Environment relativeXdg{"xdg", home, {}};
  const std::string homeFile = home + "/.local/share/drovik/drovik21.ini";
  const std::string cleared = ListText({});
  const std::string usage = "Usage: drovik-scores";

  const struct Case {
    const char* what;
    std::vector<std::string> args;
    Environment env;
    int status;
    std::string out;
    std::string errHas;  // empty: nothing on stderr
  } cases[] = {
      {"full table", {"--file", fullPath}, {}, 0, ListText(kFull), ""},
      {"--file=PATH", {"--file=" + fullPath}, {}, 0, ListText(kFull), ""},
      {"empty table", {"--file", emptyPath}, {}, 0, cleared, ""},
      {"line cut short", {"--file", cutPath}, {}, 2, "", kDamageMessage},
      {"a folder, not a file", {"--file", dir_.string()}, {}, 2, "", kDamageMessage},
      {"score edited", {"--file", editedPath}, {}, 3, "", kMismatchMessage},
      {"no file there", {"--file", missingPath}, {}, 0, cleared, missingPath},
      {"the player's file", {}, xdg, 0, ListText(kFull), ""},
      {"relative XDG_DATA_HOME is ignored", {}, relativeXdg, 0, cleared, homeFile},
      {"no home at all", {}, {}, 0, cleared, "HOME"},
      {"score 1 is below any final score", {"code", "1"}, {}, 64, "", usage},
      {"score beyond 16 bits", {"code", "32768"}, {}, 64, "", usage},
      {"negative score", {"code", "-5"}, {}, 64, "", usage},
      {"score with a letter", {"code", "12x"}, {}, 64, "", usage},
      {"code without a score", {"code"}, {}, 64, "", usage},
      {"code with two scores", {"code", "100", "200"}, {}, 64, "", usage},
      {"verify without a code", {"verify", "100"}, {}, 64, "", usage},
      {"verify with a bad score", {"verify", "0", MakeScoreCode(2)}, {}, 64, "", usage},
      {"unknown option", {"--bogus"}, {}, 64, "", usage},
      {"unknown command", {"list"}, {}, 64, "", usage},
      {"--file without a path", {"--file"}, {}, 64, "", usage},
      {"--json with code", {"code", "100", "--json"}, {}, 64, "", usage},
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
  ExpectFilesUntouched();
}

TEST_F(ScoresToolTest, HelpNamesEveryOptionAndCommand) {
  const Result r = Invoke({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* word : {"--file PATH", "--json", "code SCORE", "verify SCORE CODE", "--help"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(ScoreCodeCheckTest, EveryFinalScoresPrintedCodeVerifies) {
  for (int score = 2; score <= INT16_MAX; ++score) {
    const std::string s = std::to_string(score);
    const Result code = Invoke({"code", s});
    const std::string expected = MakeScoreCode(static_cast<int16_t>(score));
    if (code.status != 0 || code.out != expected + "\n") {
      ADD_FAILURE() << "code " << s << " printed '" << code.out << "', status " << code.status;
      break;
    }
    const Result verify = Invoke({"verify", s, expected});
    if (verify.status != 0 || verify.out.find("matches") == std::string::npos) {
      ADD_FAILURE() << "verify " << s << " '" << expected << "': " << verify.out;
      break;
    }
  }
}

TEST(ScoreCodeCheckTest, CodeIsAcceptedAsPlayersPassItOn) {
  const std::string code = MakeScoreCode(4321);
  const std::string bare = code.substr(1);
  for (const std::string& given :
       {code, bare, "'" + code + "'", "\"" + bare + "\"", "' " + bare + "'", code + "\n"}) {
    const Result r = Invoke({"verify", "4321", given});
    EXPECT_EQ(r.status, 0) << given;
    EXPECT_NE(r.out.find("matches"), std::string::npos) << given;
  }
}

TEST(ScoreCodeCheckTest, AnyOneSymbolChangedOrMissingIsRejected) {
  // The symbols in use, read off the codes themselves.
  std::set<char> symbols;
  for (int score = 2; score <= INT16_MAX; score += 7)
    for (char c : MakeScoreCode(static_cast<int16_t>(score)).substr(1))
      if (c < '0' || c > '9') symbols.insert(c);
  ASSERT_GE(symbols.size(), 2u);

  for (int score : {2, 81, 1234, 7501, 32767}) {
    const std::string s = std::to_string(score);
    const std::string code = MakeScoreCode(static_cast<int16_t>(score));
    const size_t tail = code.find_first_not_of(" 0123456789");
    ASSERT_NE(tail, std::string::npos) << "no tail to change for " << score;
    const int neighbour = score < INT16_MAX ? score + 1 : score - 1;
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
      EXPECT_EQ(r.status, 1) << score << " '" << given << "'";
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonString(c.text), "\"" + c.json + "\"") << c.text;
    EXPECT_EQ(TerminalText(c.text), c.terminal) << c.text;
  }
}

std::string Grade(int32_t score) {
  std::string label(GradeLabel(score));
  return label.substr(0, label.find_last_not_of(' ') + 1);
}

TEST_F(ScoresToolTest, JsonHoldsEveryEntryAndANameCannotBreakIt) {
  const HighScoreTable table = MakeTable({{7501, "2026/01/02 03:04:05", "山田 太郎"},
                                          {900, "\x1b[J", "a\"b\\\x01"},
                                          {0, "", ""},
                                          {0, "", ""},
                                          {0, "", ""}});
  const std::string bytes = ScoreFileBytes(table);
  HighScoreTable read;
  ASSERT_EQ(ParseScoreFile(bytes, read), LoadOutcome::Ok);
  ASSERT_EQ(read, table);
  const std::string path = Write("odd.ini", bytes);

  const Result json = Invoke({"--json", "--file", path});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  std::string expected = "[\n";
  expected += "  {\"rank\": 1, \"score\": 7501, \"stamp\": \"2026/01/02 03:04:05\", \"name\": ";
  expected += "\"山田 太郎\", \"grade\": \"" + Grade(7501) + "\"},\n";
  expected += "  {\"rank\": 2, \"score\": 900, \"stamp\": \"\\u001b[J\", \"name\": ";
  expected += "\"a\\\"b\\\\\\u0001\", \"grade\": \"" + Grade(900) + "\"},\n";
  for (int rank = 3; rank <= 5; ++rank) {
    expected += "  {\"rank\": " + std::to_string(rank) +
                ", \"score\": 0, \"stamp\": \"\", \"name\": \"\", \"grade\": \"" + Grade(0) +
                (rank < 5 ? "\"},\n" : "\"}\n");
  }
  EXPECT_EQ(json.out, expected + "]\n");

  const Result list = Invoke({"--file", path});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out.find_first_of("\x01\x1b"), std::string::npos);
  EXPECT_NE(list.out.find("\xEF\xBF\xBD[J"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace drovik
