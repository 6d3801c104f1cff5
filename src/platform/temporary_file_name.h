// The temporary files a store writes beside a file while it saves it, named
// "<file>.<process id>.<tag>" with a tag of kTemporaryTagLength letters or digits: the leftovers of
// a writer that died are told from every other file by that name, and traced to their process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace drovik {

// As many as mkstemp's "XXXXXX".
inline constexpr size_t kTemporaryTagLength = 6;

// The writer's process id in `rest`, the part of a name after "<file>.", when the name is that of
// a temporary file; nothing for any other name. Over bytes or UTF-16 alike.
template <class Char>
std::optional<uint32_t> TemporaryFileWriter(std::basic_string_view<Char> rest) {
  // Ten digits hold every process id of 32 bits.
  constexpr size_t kMaxDigits = 10;
  const size_t dot = rest.find(Char('.'));
  if (dot == std::basic_string_view<Char>::npos || dot == 0 || dot > kMaxDigits ||
      rest.size() - dot - 1 != kTemporaryTagLength)
    return std::nullopt;
  uint64_t pid = 0;
  for (const Char c : rest.substr(0, dot)) {
    if (c < Char('0') || c > Char('9')) return std::nullopt;
    pid = pid * 10 + static_cast<uint64_t>(c - Char('0'));
  }
  for (const Char c : rest.substr(dot + 1)) {
    const bool letterOrDigit = (c >= Char('0') && c <= Char('9')) ||
                               (c >= Char('a') && c <= Char('z')) ||
                               (c >= Char('A') && c <= Char('Z'));
    if (!letterOrDigit) return std::nullopt;
  }
  if (pid > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(pid);
}

}  // namespace drovik
