/*
 * Passes box text line by line through TerminalText to the wrapped Dialogs, and returns what its
 * InputBox gives unchanged.
 */
#include "app/safe_dialogs.h"

#include "text/output_text.h"

namespace drovik {

std::string SafeDialogs::SafeLines(std::string_view text) {
  std::string out;
  for (;;) {
    const size_t end = text.find('\r');
    // The separator stays outside the call: "a\rb" goes through as "a" and then "b".
    out += TerminalText(text.substr(0, end));
    if (end == std::string_view::npos) return out;
    out += '\r';
    text.remove_prefix(end + 1);
  }
}

void SafeDialogs::MessageBox(std::string_view text, std::string_view title, BoxText layout) {
  shown_.MessageBox(SafeLines(text), SafeLines(title), layout);
}

std::string SafeDialogs::InputBox(std::string_view prompt, std::string_view title) {
  return shown_.InputBox(SafeLines(prompt), SafeLines(title));
}

}  // namespace drovik
