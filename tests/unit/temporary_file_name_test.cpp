// Which names in the score file's folder are the temporary files of a save, and whose: only those
// are ever removed as leftovers, so a name read wrongly loses a player's file or keeps junk.
#include "platform/temporary_file_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace drovik {
namespace {

TEST(TemporaryFileNameTest, TellsTheWriterOfATemporaryFileAndNothingForAnyOtherName) {
  const struct {
    const char* rest;  // the name after "drovik21.ini."
    std::optional<uint32_t> writer;
  } cases[] = {
      {"1234.aB3xYz", 1234},
      {"0.000000", 0},
      {"4294967295.zzzzzz", 4294967295u},  // the largest process id of 32 bits
      {"4294967296.zzzzzz", std::nullopt},
      {"99999999999.abcdef", std::nullopt},  // eleven digits
      {"lock", std::nullopt},
      {"1234.abcde", std::nullopt},    // a tag too short
      {"1234.abcdefg", std::nullopt},  // too long
      {"1234.abc-ef", std::nullopt},   // not letters and digits
      {"1234.abc.ef", std::nullopt},
      {".abcdef", std::nullopt},  // no process id
      {"12a4.abcdef", std::nullopt},
      {"-123.abcdef", std::nullopt},
      {"1234abcdef", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(TemporaryFileWriter(std::string_view(c.rest)), c.writer);
    // Windows names are UTF-16: the same names read the same.
    const std::string bytes(c.rest);
    const std::wstring wide(bytes.begin(), bytes.end());
    EXPECT_EQ(TemporaryFileWriter(std::wstring_view(wide)), c.writer);
  }
  // A letter of another script is no letter of a tag.
  EXPECT_EQ(TemporaryFileWriter(std::wstring_view(L"12.abcde\u00e9")), std::nullopt);
}

}  // namespace
}  // namespace drovik
