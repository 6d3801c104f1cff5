// The version of the game's rules. A replay records it, and only a game with these rules can prove
// that replay; the title block and the version box show it to the player.
#pragma once

#include <string_view>

namespace drovik {

inline constexpr char kRulesVersion[] = "2.00";

// Whether a fixed text of the game shows the rules version right after its lead, and nothing
// that would make it another version ("2.001"), so that such a text is checked as it compiles.
constexpr bool ShowsRulesVersion(std::string_view text, std::string_view lead) {
  const size_t at = text.find(lead);
  if (at == std::string_view::npos) return false;
  const std::string_view version(kRulesVersion);
  const std::string_view after = text.substr(at + lead.size());
  if (!after.starts_with(version)) return false;
  if (after.size() == version.size()) return true;
  const char next = after[version.size()];
  return next != '.' && (next < '0' || next > '9');
}

}  // namespace drovik
