// drovik-scores submit: sends replays to a ranking server (drovik-board), which proves each one
// itself and stores it only when it proves; prints what the server answered for each file.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace drovik {

inline constexpr const char* kSubmitSynopsis = "       drovik-scores submit FILE... --to URL\n";
inline constexpr const char* kSubmitHelp =
    "  submit FILE... --to URL\n"
    "                     send each replay FILE to the ranking at URL (http://HOST[:PORT][/PATH],\n"
    "                     or https://), which plays it again itself and stores only what proves;\n"
    "                     print its answer for each file in one line. Exit 0 when every file\n"
    "                     was stored or was already there, 3 when the ranking refused one (the\n"
    "                     reason is printed), 2 when one was too large for it, 66 or 74 when a\n"
    "                     FILE does not exist or cannot be read, 69 when the ranking cannot be\n"
    "                     reached or answered with an error, 75 when it was busy (try later);\n"
    "                     of several files, the first one not stored gives the status\n";

// Where a ranking server answers: the parts of an http:// or https:// URL that a client needs.
struct BoardAddress {
  std::string schemeHostPort;  // "http://127.0.0.1:8080", as the HTTP client takes it
  std::string basePath;        // "" or "/board": what comes before /api/runs
};

// Nothing when `url` is not an http:// or https:// URL with a host, a port from 1 to 65535 if
// any, and no user, query or fragment.
std::optional<BoardAddress> ParseBoardUrl(const std::string& url);

// `args` after "submit".
int RunSubmitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace drovik
