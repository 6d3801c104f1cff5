// A bounded read over a file whose size said beforehand may be wrong: it grew or shrank between
// the look and the read, or the system gave none.
#include "platform/read_bounded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace drovik {
namespace {

TEST(ReadBoundedTest, ReadsTheWholeFileUpToTheLimitWhateverSizeWasSaid) {
  constexpr size_t kLimit = 200'000;
  const struct {
    size_t size;
    size_t hint;
    FileReadResult::Status status;
  } cases[] = {
      {0, 0, FileReadResult::Status::Ok},
      {10, 10, FileReadResult::Status::Ok},
      {150'000, 0, FileReadResult::Status::Ok},      // grew from nothing, many times over
      {150'000, 1000, FileReadResult::Status::Ok},   // grew
      {10, 150'000, FileReadResult::Status::Ok},     // shrank
      {kLimit, kLimit, FileReadResult::Status::Ok},  // exactly the limit
      {kLimit, 0, FileReadResult::Status::Ok},       // exactly the limit, grown to
      {kLimit + 1, kLimit + 1, FileReadResult::Status::TooLarge},
      {kLimit + 1, 5, FileReadResult::Status::TooLarge},
      {5 * kLimit, 5 * kLimit, FileReadResult::Status::TooLarge},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{1} << 30, size_t{4093}}) {  // all at once, or in pieces
      SCOPED_TRACE(testing::Message()
                   << c.size << " bytes said to be " << c.hint << ", pieces of " << piece);
      std::string file(c.size, '\0');
      for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 + i / 251);
      size_t at = 0;
      const FileReadResult read =
          ReadBounded(kLimit, c.hint, [&](char* into, size_t size) -> std::optional<size_t> {
            const size_t n = std::min({size, piece, file.size() - at});
            std::memcpy(into, file.data() + at, n);
            at += n;
            return n;
          });
      EXPECT_EQ(read.status, c.status);
      if (c.status == FileReadResult::Status::Ok) {
        EXPECT_EQ(read.bytes, file);
      }
      // Never more room than the limit and the one byte that tells a longer file (and what the
      // string's own rounding adds), however the room grew.
      EXPECT_LE(read.bytes.capacity(), kLimit + 64);
      EXPECT_LE(at, kLimit + 1);
    }
  }
}

TEST(ReadBoundedTest, AnErrorAnywhereMakesTheFileUnreadable) {
  int calls = 0;
  const FileReadResult read =
      ReadBounded(100, 50, [&](char*, size_t size) -> std::optional<size_t> {
        if (++calls == 3) return std::nullopt;
        return std::min<size_t>(size, 10);
      });
  EXPECT_EQ(read.status, FileReadResult::Status::Unreadable);
  EXPECT_TRUE(read.bytes.empty());
}

}  // namespace
}  // namespace drovik
