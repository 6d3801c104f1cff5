// Text from a score file made safe to print: names and stamps are whatever an edited file holds.
#pragma once

#include <string>
#include <string_view>

namespace drovik {

// A JSON string literal, quotes included: valid UTF-8 whatever the input, every control
// character written as \u00XX, a byte that is not UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);
// The text for a terminal: control characters and bytes that are not UTF-8 become U+FFFD, so a
// name cannot move the cursor, recolour the screen or send anything to the terminal.
std::string TerminalText(std::string_view text);

}  // namespace drovik
