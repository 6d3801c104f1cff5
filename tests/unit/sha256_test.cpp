#include "replay/sha256.h"

#include <gtest/gtest.h>

namespace drovik {
namespace {

// The standard's own examples and the lengths where padding spills into a second block.
TEST(Sha256Test, MatchesTheStandardDigests) {
  const struct {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexDigest(Sha256Of(c.input)), c.hex) << c.input.size();
}

TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  const std::string whole(200, 'x');
  Sha256 pieces;
  for (size_t at = 0; at < whole.size(); at += 7) pieces.Add(std::string_view(whole).substr(at, 7));
  EXPECT_EQ(pieces.Finish(), Sha256Of(whole));
}

}  // namespace
}  // namespace drovik
