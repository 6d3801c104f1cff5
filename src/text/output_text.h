// Text from a score file made safe to print or show: names and stamps are whatever an edited
// file holds.
#pragma once

#include <string>
#include <string_view>

namespace drovik {

// A JSON string literal, quotes included: valid UTF-8 whatever the input, every control
// character and bidirectional control (U+202A to U+202E, U+2066 to U+2069) written as \uXXXX, a
// byte that is not UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);
// The text for a terminal: control characters, bidirectional controls and bytes that are not
// UTF-8 become U+FFFD, so a name cannot move the cursor, recolour the screen, reorder the line or
// send anything to the terminal.
std::string TerminalText(std::string_view text);
// The text for a web page, in an element or a quoted attribute: as for a terminal, and the
// characters that HTML reads as markup written as character references, so a name is only ever
// shown, never parsed.
std::string HtmlText(std::string_view text);

}  // namespace drovik
