// The score file, on the real file system: what a save writes, what a load accepts, and how a bad
// file is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "storage/score_file.h"
#include "support/fake_platform.h"
#include "support/game_fixture.h"
#include "support/host_file_store.h"
#include "support/table_rows.h"
#include "text/num_text.h"

namespace drovik::test {
namespace {

// Scrambling leaves this byte as it is, so the tests can count it and cut at it in scrambled bytes
// as well as in plain text.
constexpr char kSep = '\x02';

void ExpectSameTable(const HighScoreTable& actual, const HighScoreTable& expected) {
  EXPECT_EQ(actual, expected);
}

void ExpectCleared(const HighScoreTable& table) {
  ExpectSameTable(table, HighScoreTable{});
}

// The plain text of a file's first line.
std::string PlainLine(const std::string& bytes) {
  // Without a line end find_first_of gives npos and substr takes everything, so this also works on
  // a StoredLine result, which has none.
  return UnscrambleDigits(bytes.substr(0, bytes.find_first_of("\r\n")));
}

// The check value's text: everything after the fifteenth separator.
std::string CheckField(const std::string& plain) {
  // Should there be no separator at all, npos + 1 wraps to 0 and the whole text comes back.
  return plain.substr(plain.rfind(kSep) + 1);
}

// The scores of an empty table add up to 0, so the check value written for it is the offset alone.
// Taking it from the writer keeps the number itself out of these tests.
int64_t CheckOffset() {
  return *LeadingNumber(CheckField(PlainLine(ScoreFileBytes({}))));
}

// A stored line from the fifteen fields given and a check value made for `sum`.
std::string StoredLine(const std::vector<std::string>& fields, int64_t sum) {
  std::string plain;
  for (const std::string& field : fields) plain += field + kSep;
  // The sum is taken as given and not added up from the fields, so a test can pair fields with a
  // check value that does not belong to them. For kFields the matching sum is 900 + 700 + 700 +
  // 300 + 0 = 2600.
  const int64_t check = sum + CheckOffset();
  // A number that is not negative has a blank where the minus sign would stand, as the scores in
  // kFields do. No line end is added; callers that need one append it.
  return ScrambleDigits(plain + (check >= 0 ? " " : "") + std::to_string(check));
}

// Five rows of score, stamp and name, so row r starts at index 3 * r: index 3 is Bob's score and
// index 8 is Cy's name. The With calls below rely on these places.
const std::vector<std::string> kFields = {" 900", "s1",   "Ann", " 700", "s2", "Bob", " 700", "s3",
                                          "Cy",   " 300", "s4",  "Dee",  " 0", "",    ""};
// What kFields must load as. The two change together, and so does the 2600 that the tests pass as
// its sum.
const HighScoreTable kFieldsTable = MakeTable(
    {{900, "s1", "Ann"}, {700, "s2", "Bob"}, {700, "s3", "Cy"}, {300, "s4", "Dee"}, {0, "", ""}});

// The vector is taken by value, so kFields stays as it is and calls can be nested to change two
// fields. The index is not checked and must be below fifteen.
std::vector<std::string> With(std::vector<std::string> fields, size_t at, std::string text) {
  fields[at] = std::move(text);
  return fields;
}

TEST(ScoreFileTest, EveryTableComesBackFromItsOwnBytes) {
  // Digits stand in scores, stamps and names alike, and some texts look like numbers or lists, so
  // a round trip shows that texts come back as texts and are not read as values.
  const HighScoreTable tables[] = {
      {},
      kFieldsTable,
      MakeTable({{32767, "2026/12/16 15:00:00", "0123456789"},
                 {-5, "12-34 56", "a, b \"quoted\""},
                 {7, "", "山田 太郎"},
                 {3, "s", "１２３ full-width"},
                 {2, " ", "-1.5E+3"}}),
      // The largest scores whose sum still fits 32 bits: the check value does not.
      MakeTable({{INT32_MAX, "a", "b"}, {0, "", ""}, {0, "", ""}, {0, "", ""}, {0, "", ""}}),
      MakeTable({{INT32_MIN, "a", "b"}, {0, "", ""}, {0, "", ""}, {0, "", ""}, {0, "", ""}}),
  };
  for (const HighScoreTable& table : tables) {
    const std::string bytes = ScoreFileBytes(table);
    SCOPED_TRACE(::testing::PrintToString(bytes));
    // With fewer than two bytes, size() - 2 would wrap and substr would throw instead of failing
    // the check.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const std::string line = bytes.substr(0, bytes.size() - 2);
    // A plain digit would mean that something went unscrambled. A CR or LF inside the line would
    // cut it short on loading, because the reader stops at the first of either.
    EXPECT_EQ(line.find_first_of("0123456789\r\n"), std::string::npos);
    EXPECT_EQ(std::count(line.begin(), line.end(), kSep), 15);
    // The line ends with the pair of the check value's last digit.
    const std::string plain = UnscrambleDigits(line);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(line.substr(line.size() - 2), ScrambleDigits(plain.substr(plain.size() - 1)));

    // The target starts full of other values, so any field the parse leaves unwritten shows up,
    // even for the empty table.
    HighScoreTable loaded =
        MakeTable({{1, "x", "x"}, {1, "x", "x"}, {1, "x", "x"}, {1, "x", "x"}, {1, "x", "x"}});
    EXPECT_EQ(ParseScoreFile(bytes, loaded), LoadOutcome::Ok);
    ExpectSameTable(loaded, table);
  }
}

TEST(ScoreFileTest, EachKindOfBadFileIsToldApart) {
  const std::string good = StoredLine(kFields, 2600);
  struct Case {
    const char* what;
    std::string bytes;
    LoadOutcome outcome;
  };
  // Damaged stands for a line whose fields cannot be taken apart or whose numbers leave 32 bits,
  // Mismatch for one that reads well but whose check disagrees. In the running sum case the first
  // two scores already pass INT32_MAX, though all five add up to -1. A check of "x" reads as 0, so
  // it is a wrong value and not damage.
  const Case cases[] = {
      {"empty file", "", LoadOutcome::Damaged},
      {"only a line end", "\r\n", LoadOutcome::Damaged},
      {"only blanks", "    \r\n", LoadOutcome::Damaged},
      {"the line after an empty first line", "\n" + good + "\r\n", LoadOutcome::Damaged},
      {"a separator missing", ScrambleDigits(PlainLine(good).erase(PlainLine(good).rfind(kSep), 1)),
       LoadOutcome::Damaged},
      {"a score beyond 32 bits", StoredLine(With(kFields, 0, " 2147483648"), 2147483648 + 1700),
       LoadOutcome::Damaged},
      {"a score rounding beyond 32 bits",
       StoredLine(With(kFields, 0, " 2147483647.5"), 2147483648 + 1700), LoadOutcome::Damaged},
      {"a score of twenty digits", StoredLine(With(kFields, 0, std::string(20, '9')), 0),
       LoadOutcome::Damaged},
      {"a check value beyond 32 bits", StoredLine(kFields, int64_t{1} << 31), LoadOutcome::Damaged},
      {"a sum beyond 32 bits",
       StoredLine({" 1000000000", "", "", " 1000000000", "", "", " 1000000000", "", "", " 0", "",
                   "", " 0", "", ""},
                  3000000000),
       LoadOutcome::Damaged},
      {"a running sum beyond 32 bits, though the whole sum fits",
       StoredLine({" 2147483647", "", "", " 2147483647", "", "", "-2147483648", "", "",
                   "-2147483648", "", "", " 1", "", ""},
                  -1),
       LoadOutcome::Damaged},
      {"a score changed", StoredLine(With(kFields, 3, " 701"), 2600), LoadOutcome::Mismatch},
      {"a check value with no number", good.substr(0, good.rfind(kSep) + 1) + "x",
       LoadOutcome::Mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a full table shows that a refusal empties it and does not merely leave it
    // alone.
    HighScoreTable table = kFieldsTable;
    EXPECT_EQ(ParseScoreFile(c.bytes, table), c.outcome);
    ExpectCleared(table);
  }
}

// The check a load makes, and the browser's import too: a file past the limit is damage even when
// its first line, all the parse reads, is good.
TEST(ScoreFileTest, TheLoadCheckRefusesAFileOverTheLimitAndTellsEachRefusal) {
  const std::string good = StoredLine(kFields, 2600) + "\r\n";
  // Blanks fill the file to exactly kMaxScoreFileBytes, so one more byte is the first size
  // refused. The good line has to be shorter than the limit, or the unsigned difference wraps.
  const std::string padded = good + std::string(kMaxScoreFileBytes - good.size(), ' ');
  const struct {
    const char* what;
    std::string bytes;
    LoadOutcome outcome;
    // Read only after a refusal; in the Ok rows the value has no effect.
    const char* told;
  } cases[] = {
      {"a good file", good, LoadOutcome::Ok, kDamageMessage},
      {"a good file of the limit", padded, LoadOutcome::Ok, kDamageMessage},
      {"a good line in a file past the limit", padded + " ", LoadOutcome::Damaged, kDamageMessage},
      {"a damaged file", "x", LoadOutcome::Damaged, kDamageMessage},
      {"a score changed", StoredLine(With(kFields, 3, " 701"), 2600), LoadOutcome::Mismatch,
       kMismatchMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HighScoreTable table = kFieldsTable;
    EXPECT_EQ(CheckScoreFile(c.bytes, table), c.outcome);
    if (c.outcome == LoadOutcome::Ok) {
      EXPECT_EQ(table, kFieldsTable);
    } else {
      ExpectCleared(table);
      EXPECT_STREQ(RefusedMessage(c.outcome), c.told);
    }
  }
}

// The offset comes off the check value before it is rounded: with an odd offset, a half rounds to
// the even neighbour of the difference, not of the value read.
TEST(ScoreFileTest, TheCheckValueIsRoundedAfterItsOffsetIsTakenOff) {
  // StoredLine takes a whole number for its sum. This takes the check value as text, so that
  // fractions and exponents can be written.
  const auto withCheck = [](const std::string& check) {
    std::string plain;
    for (const std::string& field : kFields) plain += field + kSep;
    return ScrambleDigits(plain + check);
  };
  const int64_t offset = CheckOffset();
  // An odd offset makes the order visible. With an offset of 1, 2601.5 less 1 is 2600.5, which
  // rounds to 2600; rounded first, 2601.5 becomes 2602 and leaves 2601. An even offset would give
  // the same result either way.
  ASSERT_EQ(offset % 2, 1) << "the cases below need an odd offset";
  const struct {
    std::string check;
    LoadOutcome outcome;
  } cases[] = {
      {" " + std::to_string(2600 + offset) + ".5", LoadOutcome::Ok},        // 2600.5 -> 2600
      {" " + std::to_string(2599 + offset) + ".5", LoadOutcome::Ok},        // 2599.5 -> 2600
      {" " + std::to_string(2601 + offset) + ".5", LoadOutcome::Mismatch},  // 2601.5 -> 2602
      {" " + std::to_string(2600 + offset) + ".49", LoadOutcome::Ok},
      {" " + std::to_string(2599 + offset) + ".51", LoadOutcome::Ok},
      {" " + std::to_string(2600 + offset) + "E0", LoadOutcome::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.check);
    HighScoreTable table;
    EXPECT_EQ(ParseScoreFile(withCheck(c.check), table), c.outcome);
  }
}

// What the reader takes as the line, and what it lets through unchanged.
TEST(ScoreFileTest, ReadsTheWholeFirstLineAndIgnoresTheRest) {
  const std::string good = StoredLine(kFields, 2600);
  struct Case {
    const char* what;
    std::string bytes;
    HighScoreTable table;
  };
  // The check value covers the scores only, so an edited stamp or name still loads with the sum
  // 2600. In the last case 900.5 goes down to 900 and 699.5 up to 700, and the rounded scores
  // still add up to 2600.
  const Case cases[] = {
      {"extra leading blanks", "     " + good + "\r\n", kFieldsTable},
      {"further lines", good + "\r\n" + "junk\x02\x02\r\nmore\r\n", kFieldsTable},
      {"a line feed alone", good + "\njunk", kFieldsTable},
      {"a carriage return alone", good + "\rjunk", kFieldsTable},
      {"no line end", good, kFieldsTable},
      {"a stamp and a name changed",
       StoredLine(With(With(kFields, 1, "s1 edited"), 8, "Cyd"), 2600),
       MakeTable({{900, "s1 edited", "Ann"},
                  {700, "s2", "Bob"},
                  {700, "s3", "Cyd"},
                  {300, "s4", "Dee"},
                  {0, "", ""}})},
      {"a comma and double quotes in a name", StoredLine(With(kFields, 2, "\"A, nn\""), 2600),
       MakeTable({{900, "s1", "\"A, nn\""},
                  {700, "s2", "Bob"},
                  {700, "s3", "Cy"},
                  {300, "s4", "Dee"},
                  {0, "", ""}})},
      {"scores with fractions round half to even",
       StoredLine(With(With(kFields, 0, " 900.5"), 3, " 699.5"), 2600), kFieldsTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HighScoreTable table;
    EXPECT_EQ(ParseScoreFile(c.bytes, table), LoadOutcome::Ok);
    ExpectSameTable(table, c.table);
  }
}

TEST(LeadingNumberTest, ReadsTheNumberAtTheStartOfAText) {
  // Over a million digits each: the nines must be refused without overflowing, while leading zeros
  // must not count towards the size of a number.
  const std::string many(1 << 20, '9');
  const std::string zeros(1 << 20, '0');
  const struct {
    std::string text;
    // No value means too large, not absent: a text without a number gives 0. The limit applies
    // before rounding, so 999999999999.5 passes and becomes 1000000000000, while 1000000000000
    // written out is refused.
    std::optional<int64_t> value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
      {"   7x", 7},
      {"+5", 5},
      {"-5", -5},
      {"1 2", 1},
      {"0.5", 0},
      {"1.5", 2},
      {"2.5", 2},
      {"-2.5", -2},
      {"-3.5", -4},
      {"2.5000001", 3},
      {"2.49999", 2},
      {".51", 1},
      {"5.", 5},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"25E-1", 2},
      {"35e-1", 4},
      {"1e", 1},
      {"1e+", 1},
      {"1ex", 1},
      {"0e999999999999999999999", 0},
      {"1e-999999999999999999999", 0},
      {"1e999999999999999999999", std::nullopt},
      {" 999999999999", 999999999999},
      {" 999999999999.5", 1000000000000},
      {" 1000000000000", std::nullopt},
      {"1e12", std::nullopt},
      {"0000000000000000000000042", 42},
      {many, std::nullopt},
      {"-" + many, std::nullopt},
      {zeros + "7", 7},
      {"0." + zeros + "1", 0},
      {"0.5" + zeros + "1", 1},
      {"0.5" + zeros, 0},
  };
  // The message is cut to 40 characters because some of the texts are over a million long.
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text.substr(0, 40);

  // With something to take off first: the rounding sees the difference.
  const struct {
    std::string text;
    // For example, 7922.5 - 7919 is 3.5 and gives 4, where rounding 7922.5 to 7922 first would
    // leave 3. Likewise -12.5 - 3 is -15.5 and gives -16, not -15.
    int64_t minus;
    int64_t value;
  } differences[] = {
      {" 7921.5", 7919, 2}, {" 7922.5", 7919, 4}, {"-2.5", 0, -2},  {"-3.5", 0, -4},
      {"-0.3", 0, 0},       {"-0.7", 0, -1},      {"-0.5", 1, -2},  {"x", 7919, -7919},
      {" 0.0", 5, -5},      {"-1.25E1", 3, -16},  {" 12.5", 13, 0}, {" 12.5", 12, 0},
  };
  for (const auto& c : differences)
    EXPECT_EQ(LeadingNumber(c.text, c.minus), c.value) << c.text << " - " << c.minus;
}

class ScoreFileIoTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.path() + "/drovik21.ini"; }
  // Binary mode keeps each CR LF as given. The temporary stream closes at the end of the
  // statement, so the bytes are in the file before the next step reads it.
  void Write(const std::string& bytes) const { std::ofstream(Path(), std::ios::binary) << bytes; }
  // A missing file reads as empty text, so a test that cares about the difference has to ask the
  // file system.
  std::string Read() const {
    std::ifstream in(Path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The order of these members matters: files needs the path of dir, and scores needs files and
  // platform, and members are constructed in the order they are declared.
  TempDir dir;
  HostFileStore files{dir.path()};
  FakePlatform platform;  // for its boxes
  ScoreFile scores{files, platform};
  HighScoreTable table = kFieldsTable;
};

TEST_F(ScoreFileIoTest, SaveReplacesTheWholeFileAndLoadsBackWithoutAMessage) {
  // Longer than the saved line, so an overwrite that did not shorten the file would leave a tail
  // of x.
  Write(std::string(5000, 'x'));
  scores.Save(table, std::nullopt);
  EXPECT_EQ(Read(), ScoreFileBytes(table));
  HighScoreTable loaded;
  scores.Load(loaded);
  ExpectSameTable(loaded, table);
  EXPECT_TRUE(platform.boxes.empty());
}

// A bad file is reported once, leaves an empty table and stays on disk until the next save.
TEST_F(ScoreFileIoTest, BadFilesAreReportedAndLeftAlone) {
  const std::string good = StoredLine(kFields, 2600) + "\r\n";
  // Brings the file to exactly the limit, the 2 being its own line end. The junk sits on a second
  // line, which the parse does not read.
  const std::string filler = std::string(kMaxScoreFileBytes - good.size() - 2, 'x') + "\r\n";
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // none: the file is missing
    const char* message;
  } cases[] = {
      {"missing", std::nullopt, kDamageMessage},
      {"as long as may be", good + filler, nullptr},
      {"one byte too long", good + filler + "x", kDamageMessage},
      {"cut short", good.substr(0, good.size() / 2), kDamageMessage},
      {"mismatched", StoredLine(kFields, 2601), kMismatchMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away the file of the case before, so that "missing" is really missing; removing a
    // file that is not there is no error.
    std::filesystem::remove(Path());
    if (c.bytes) Write(*c.bytes);
    platform.boxes.clear();
    table = kFieldsTable;
    // Makes the table differ from what the good file holds, so the case without a message passes
    // only if the load really wrote the table.
    table.at(1).name = "held";
    scores.Load(table);
    if (c.message == nullptr) {
      EXPECT_TRUE(platform.boxes.empty());
      ExpectSameTable(table, kFieldsTable);
      continue;
    }
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, c.message);
    EXPECT_EQ(platform.boxes[0].title, "Drovik");
    ExpectCleared(table);
    if (c.bytes)
      EXPECT_EQ(Read(), *c.bytes);
    else
      EXPECT_FALSE(std::filesystem::exists(Path()));
  }
  // The emptied table replaces the bad file and loads without a message.
  scores.Save(table, std::nullopt);
  HighScoreTable loaded;
  platform.boxes.clear();
  scores.Load(loaded);
  EXPECT_TRUE(platform.boxes.empty());
  ExpectSameTable(loaded, table);
}

TEST_F(ScoreFileIoTest, AFailedSaveIsReportedAndTheGameGoesOn) {
  std::ofstream(dir.path() + "/afile") << "kept";
  // The folder given to this store is a regular file, so nothing can be created beneath it and the
  // save has to fail.
  HostFileStore blocked(dir.path() + "/afile");
  ScoreFile blockedScores(blocked, platform);
  blockedScores.Save(table, std::nullopt);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Drovik");
  // The reason after the lead comes from the system and varies, so only its presence is tested.
  const std::string lead = std::string(kSaveFailedMessage) + "\r";
  EXPECT_EQ(platform.boxes[0].text.substr(0, lead.size()), lead);
  EXPECT_GT(platform.boxes[0].text.size(), lead.size());  // and why
  ExpectSameTable(table, kFieldsTable);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  // Neither a score file nor a half-written one may remain beside the file that was there before.
  EXPECT_EQ(left, std::vector<std::string>{"afile"});
}

}  // namespace
}  // namespace drovik::test
