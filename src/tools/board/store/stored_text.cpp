/*
 * Decides whether a text is strict UTF-8 without NUL, and refuses an entry at its first text that
 * is not. The scan goes one sequence at a time, decoding each code point to check its value as
 * well as its byte pattern.
 */
#include "tools/board/store/stored_text.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace drovik {

// An empty text passes. C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80
// and passes; C0 80 decodes to 0, below 0x80, and fails.
bool IsStorableText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
    uint8_t lead = byte(i);
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence and the smallest code point it may spell (shorter spellings
    // are overlong), as RFC 3629 has them.
    size_t length;
    uint32_t point, smallest;
    if ((lead & 0xe0) == 0xc0) {
      length = 2, point = lead & 0x1f, smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3, point = lead & 0x0f, smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4, point = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end never reads
    // past the text.
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xc0) != 0x80) return false;
      point = (point << 6) | (byte(i + k) & 0x3f);
    }
    if (point < smallest || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
      return false;
    }
    i += length;
  }
  return true;
}

void CheckStorableTexts(const BoardEntry& entry) {
  const std::pair<const char*, const std::string*> texts[] = {
      {"name", &entry.name},
      {"code", &entry.code},
      {"stamp", &entry.stamp},
      {"replay's SHA-256", &entry.replaySha256},
      {"play key", &entry.playKey}};
  for (const auto& [what, text] : texts) {
    if (!IsStorableText(*text)) {
      throw std::invalid_argument(std::string("the entry's ") + what +
                                  " is not UTF-8 text without NUL");
    }
  }
}

}  // namespace drovik
