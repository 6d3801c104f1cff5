#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "storage/score_file.h"

namespace drovik {

namespace {

// The pairs of the digits 0 to 9, in decimal codes: 16 27, 17 11, 6 4, 7 6, 11 27, 11 1, 20 23,
// 7 12, 14 1, 6 18. Control characters other than the field separator, tab, line end and
// end-of-file mark; no second character followed by any first character forms a pair, so a pair
// is never found across two written pairs. Two pairs may still overlap in an altered line
// (17 11 27 holds the pairs of 1 and 4), and then the order of the passes decides.
constexpr std::array<std::string_view, 10> kDigitPairs = {
    "\x10\x1b", "\x11\x0b", "\x06\x04", "\x07\x06", "\x0b\x1b",
    "\x0b\x01", "\x14\x17", "\x07\x0c", "\x0e\x01", "\x06\x12",
};

}  // namespace

std::string ScrambleDigits(std::string_view plain) {
  // Pairs hold no digit, so the passes that take one occurrence of each digit at a time come to
  // the same text as one sweep.
  std::string stored;
  stored.reserve(plain.size() * 2);
  for (char c : plain) {
    if (c >= '0' && c <= '9') {
      stored += kDigitPairs[c - '0'];
    } else {
      stored += c;
    }
  }
  return stored;
}

std::string UnscrambleDigits(std::string_view stored) {
  // The passes replace, for each digit in turn, the first remaining occurrence of its pair, until
  // a pass finds none. The digit put in is not a control character, so a replacement never makes
  // a new occurrence; it only spoils the occurrences overlapping the two characters it took.
  // Every occurrence is therefore one of the line as given, and the first remaining one of a
  // digit never lies before the one replaced in the pass before: one forward search per digit
  // keeps the passes linear however hostile the line is.
  std::string plain(stored);
  // The second character of each replaced pair stays in place as a NUL, which no pair holds,
  // until the text is closed up at the end.
  std::vector<bool> taken(plain.size());
  bool anyTaken = false;
  std::array<size_t, 10> searchFrom{};
  std::array<int, 10> live{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // digits that may still be found
  int liveCount = 10;
  while (liveCount > 0) {
    int stillLive = 0;
    for (int k = 0; k < liveCount; ++k) {
      const int d = live[k];
      const size_t at = plain.find(kDigitPairs[d], searchFrom[d]);
      if (at == std::string::npos) continue;
      plain[at] = static_cast<char>('0' + d);
      plain[at + 1] = '\0';
      taken[at + 1] = true;
      anyTaken = true;
      searchFrom[d] = at + 2;
      live[stillLive++] = d;
    }
    liveCount = stillLive;
  }

  if (anyTaken) {
    size_t kept = 0;
    for (size_t at = 0; at < plain.size(); ++at)
      if (!taken[at]) plain[kept++] = plain[at];
    plain.resize(kept);
  }
  return plain;
}

}  // namespace drovik
