/*
 * Turns the argument strings into a BoardCommandLine and writes the texts an operator sees.
 * ParseBoardCommandLine starts from the struct's defaults and overwrites a field once its value
 * has passed its check. The first thing wrong ends the parse through Usage, which hands back a
 * fresh line holding just the problem, so the caller must look at action before it uses the other
 * fields. StoreForLog stands apart and shortens a store address before it is printed.
 */
#include "tools/board/board_command_line.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace drovik {

namespace {

// std::from_chars skips no spaces and takes no plus sign, and it reports an error for empty text
// or a number too big for long long. The check on end refuses trailing characters, so "80x" fails
// although 80 was read. The bounds are what let callers narrow the result to int or size_t without
// loss.
std::optional<long long> WholeNumber(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// "HOST:PORT", the host an IPv4 address, a name, or an IPv6 address in brackets.
bool ParseListen(std::string_view text, BoardCommandLine& line) {
  // The last colon is the one before the port: "[::1]:8080" splits into "[::1]" and "8080".
  const size_t colon = text.rfind(':');
  // Refusing a colon at position 0 also keeps host non-empty, which front() below needs.
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = text.substr(0, colon);
  if (host.front() == '[') {
    // Fewer than three characters would leave no address between the brackets, as in "[]:8080".
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    // Without brackets "::1:8080" could be read in more than one way, so a host with a colon of
    // its own must be bracketed.
    return false;
  }
  const std::optional<long long> port = WholeNumber(text.substr(colon + 1), 0, 65535);
  if (!port) return false;
  // The host is stored without its brackets, and both fields are written after every check has
  // passed.
  line.host = std::string(host);
  line.port = static_cast<int>(*port);
  return true;
}

BoardCommandLine Usage(std::string problem) {
  BoardCommandLine line;
  line.action = BoardCommandLine::Action::Usage;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

std::string BoardUsage() {
  return "Usage: drovik-board [--listen ADDRESS:PORT] [--db WHERE] [--provers N] [--queue N]\n"
         "                    [--submissions-per-minute N] [--play-dir FOLDER]\n"
         "       drovik-board --help | --version\n"
         "Serves the ranking of proven Drovik runs: every replay submitted is played again by the\n"
         "game's rules, and only what that play gives is stored.\n"
         "  --listen ADDRESS:PORT   where to listen (127.0.0.1:8080; [::1]:8080 for IPv6;\n"
         "                          port 0 takes a free one)\n"
         "  --db WHERE              sqlite:PATH or postgresql://... (default: sqlite: in the\n"
         "                          data folder, $XDG_DATA_HOME/drovik/board.sqlite3)\n"
         "  --provers N             proving threads, 1 to 256 (default: one a core)\n"
         "  --queue N               submissions that may wait for a prover, 0 to 1000 (16);\n"
         "                          past that the answer is 503 with Retry-After\n"
         "  --submissions-per-minute N  per address, 0 for no limit (20); past it, 429\n"
         "  --play-dir FOLDER       the browser version's site, served at /play/\n"
         "  --help                  print this summary\n"
         "  --version               print the release this server belongs to\n"
         "Exit status: 0 stopped by SIGTERM or SIGINT, 64 a malformed command line, 69 the store\n"
         "cannot be opened or the address cannot be listened on, 70 the server failed.\n";
}

BoardCommandLine ParseBoardCommandLine(const std::vector<std::string>& args) {
  BoardCommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Help and version end the parse at once, so later arguments go unread, while a mistake before
    // them is still reported first.
    if (arg == "--help" || arg == "-h") {
      line.action = BoardCommandLine::Action::Help;
      return line;
    }
    if (arg == "--version") {
      line.action = BoardCommandLine::Action::Version;
      return line;
    }
    if (!arg.starts_with("--")) return Usage("unexpected argument: " + std::string(arg));
    std::string name(arg);
    std::string value;
    if (const size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = std::string(arg.substr(0, equals));
      value = std::string(arg.substr(equals + 1));
    } else if (name == "--listen" || name == "--db" || name == "--provers" || name == "--queue" ||
               name == "--submissions-per-minute" || name == "--play-dir") {
      if (i + 1 == args.size()) return Usage(name + " needs a value");
      // Moving i on keeps the loop from reading the value as the next option. An option given
      // twice keeps its last value.
      value = args[++i];
    } else {
      return Usage("unknown option: " + name);
    }

    if (name == "--listen") {
      if (!ParseListen(value, line)) return Usage("--listen needs ADDRESS:PORT, not " + value);
    } else if (name == "--db") {
      if (value.empty()) return Usage("--db needs sqlite:PATH or a postgresql:// URL");
      line.db = value;
    } else if (name == "--provers") {
      const auto n = WholeNumber(value, 1, 256);
      if (!n) return Usage("--provers needs a number from 1 to 256");
      line.provers = static_cast<int>(*n);
    } else if (name == "--queue") {
      // Each waiting submission holds a request thread: the bound keeps their number sane.
      const auto n = WholeNumber(value, 0, 1000);
      if (!n) return Usage("--queue needs a number from 0 to 1000");
      line.queueLength = static_cast<size_t>(*n);
    } else if (name == "--submissions-per-minute") {
      const auto n = WholeNumber(value, 0, 100000);
      if (!n) return Usage("--submissions-per-minute needs a number from 0 to 100000");
      line.submissionsPerMinute = static_cast<double>(*n);
    } else if (name == "--play-dir") {
      if (value.empty()) return Usage("--play-dir needs a FOLDER");
      line.playFolder = value;
    } else {
      // Reached by the "--name=value" form alone, such as "--colour=red": the spaced form had its
      // name checked above.
      return Usage("unknown option: " + name);
    }
  }
  return line;
}

std::string StoreForLog(const std::string& where) {
  const size_t scheme = where.find("://");
  if (scheme == std::string::npos) return where;
  std::string shown = where.substr(0, where.find('?'));
  // Searching from the end finds the "@" before the host even if the user part holds another one.
  const size_t at = shown.rfind('@');
  if (at != std::string::npos && at > scheme)
    shown = shown.substr(0, scheme + 3) + "…@" + shown.substr(at + 1);
  return shown;
}

}  // namespace drovik
