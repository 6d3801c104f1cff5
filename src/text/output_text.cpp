#include "text/output_text.h"

#include <cstdint>
#include <cstdio>

namespace drovik {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t codePoint;
  size_t length;
};

// One code point from the front of `text`, or U+FFFD for the longest prefix that could begin a
// well-formed sequence (at least one byte): the usual way to replace bad UTF-8, so that a broken
// sequence never swallows the valid character after it.
Decoded DecodeFront(std::string_view text) {
  const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  size_t length = 0;
  char32_t value = 0;
  // Bounds of the second byte: they exclude overlong forms, surrogates and values past U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1};
  }

  for (size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return {kReplacement, i};
    const uint8_t next = byte(i);
    const bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    if (!fits) return {kReplacement, i};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The embeddings, overrides and isolates: printed as they are, one in a name would reorder the
// rest of the line on the terminal, the names and scores that follow included.
bool IsBidiControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsUnsafe(char32_t c) {
  return IsControl(c) || IsBidiControl(c);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

template <typename Write>
std::string Recode(std::string_view text, Write write) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Decoded d = DecodeFront(text);
    write(out, d.codePoint);
    text.remove_prefix(d.length);
  }
  return out;
}

}  // namespace

std::string JsonString(std::string_view text) {
  return '"' +
         Recode(text,
                [](std::string& out, char32_t c) {
                  if (c == '"' || c == '\\') {
                    out += '\\';
                    out += static_cast<char>(c);
                  } else if (IsUnsafe(c)) {
                    char escape[7];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                  } else {
                    AppendUtf8(out, c);
                  }
                }) +
         '"';
}

std::string TerminalText(std::string_view text) {
  return Recode(
      text, [](std::string& out, char32_t c) { AppendUtf8(out, IsUnsafe(c) ? kReplacement : c); });
}

std::string HtmlText(std::string_view text) {
  return Recode(text, [](std::string& out, char32_t c) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        AppendUtf8(out, IsUnsafe(c) ? kReplacement : c);
    }
  });
}

}  // namespace drovik
