#include "tools/scores/submit_command.h"

#include <httplib.h>

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/exit_status.h"
#include "platform/posix/posix_file_store.h"
#include "text/output_text.h"
#include "tools/board/submission.h"
#include "tools/scores/scores_tool.h"

namespace drovik {

namespace {

// Proving a long run on a busy server takes seconds; a server that says nothing for this long is
// not going to.
constexpr time_t kConnectSeconds = 10;
constexpr time_t kAnswerSeconds = 120;
// What is shown of an answer that is not the server's JSON: a line, not a page.
constexpr size_t kShownBodyBytes = 200;

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The text of a JSON string whose opening quote is at `text[0]`, its escapes undone; a \u escape
// outside ASCII is kept as U+FFFD, which is all a one-line answer needs.
std::optional<std::string> JsonStringAt(std::string_view text) {
  if (text.empty() || text[0] != '"') return std::nullopt;
  std::string value;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return value;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'r':
        value += '\r';
        break;
      case 'b':
        value += '\b';
        break;
      case 'f':
        value += '\f';
        break;
      case 'u': {
        unsigned code = 0;
        const std::string_view hex = text.substr(i + 1, 4);
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
        if (hex.size() != 4 || error != std::errc{} || end != hex.data() + 4) return std::nullopt;
        value += code < 0x80 ? std::string(1, static_cast<char>(code)) : "\uFFFD";
        i += 4;
        break;
      }
      default:
        value += text[i];  // \" \\ \/
    }
  }
  return std::nullopt;
}

// The value of the first member `key` in a JSON answer, as text: a string's content, or a
// number as written. The answers this reads are flat objects, or an object holding the entry.
std::optional<std::string> JsonField(std::string_view json, std::string_view key) {
  std::string quoted(1, '"');
  quoted.append(key).push_back('"');
  for (size_t at = json.find(quoted); at != std::string_view::npos;
       at = json.find(quoted, at + 1)) {
    std::string_view rest = json.substr(at + quoted.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n"), rest.size()));
    if (!rest.starts_with(':')) continue;  // a string value that reads like the key
    rest.remove_prefix(1);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n"), rest.size()));
    if (rest.starts_with('"')) return JsonStringAt(rest);
    const std::string_view number = rest.substr(0, rest.find_first_not_of("-0123456789"));
    if (!number.empty()) return std::string(number);
    return std::nullopt;
  }
  return std::nullopt;
}

std::string Field(const std::string& json, std::string_view key) {
  return TerminalText(JsonField(json, key).value_or("?"));
}

// The server's reason (its JSON's "error"), or failing that the start of whatever it sent, on
// one line.
std::string ReasonOf(const httplib::Response& answer) {
  if (const std::optional<std::string> reason = JsonField(answer.body, "error"))
    return TerminalText(*reason);
  std::string_view body = answer.body;
  body = body.substr(0, std::min({body.find('\n'), body.find('\r'), kShownBodyBytes}));
  return body.empty() ? "no reason given" : TerminalText(body);
}

// Why no answer came, in words; the library's own name for anything rarer.
std::string Unreached(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "nothing answers at that address";
    case httplib::Error::ConnectionTimeout:
      return "no answer in " + std::to_string(kConnectSeconds) + " s";
    case httplib::Error::Read:
      return "the connection broke or no answer came in " + std::to_string(kAnswerSeconds) + " s";
    case httplib::Error::Write:
      return "the connection broke while sending";
    case httplib::Error::SSLConnection:
      return "no TLS connection could be made: is it an https server?";
    case httplib::Error::SSLServerVerification:
      return "the server's certificate is not trusted";
    default:
      return httplib::to_string(error);
  }
}

struct Answer {
  ExitStatus exit;
  std::string line;
};

Answer Interpret(const httplib::Response& answer) {
  const std::string& body = answer.body;
  switch (answer.status) {
    case 201:
      return {kExitOk, "stored: rank " + Field(body, "rank") + ", score " + Field(body, "score") +
                           ", entry " + Field(body, "id")};
    case 200:
      return {kExitOk, "already there: rank " + Field(body, "rank") + ", score " +
                           Field(body, "score") + ", entry " + Field(body, "id")};
    case 409:
    case 422:
      return {kExitMismatch, "refused: " + ReasonOf(answer)};
    case 413:
      return {kExitDamaged, "refused: too large for the ranking"};
    case 429:
    case 503: {
      std::string line = answer.status == 429 ? "busy: too many submissions from this address"
                                              : "busy: the ranking is proving too many runs";
      const std::string after = answer.get_header_value("Retry-After");
      line += IsDigits(after) ? "; try again in " + after + " s" : "; try again later";
      return {kExitTryLater, line};
    }
    default:
      return {kExitUnavailable,
              "the ranking answered " + std::to_string(answer.status) + ": " + ReasonOf(answer)};
  }
}

}  // namespace

std::optional<BoardAddress> ParseBoardUrl(const std::string& url) {
  std::string_view rest = url;
  std::string scheme;
  for (const std::string_view known : {"http", "https"}) {
    if (rest.size() > known.size() + 3 && rest.substr(0, known.size()) == known &&
        rest.substr(known.size(), 3) == "://") {
      scheme = known;
    }
  }
  if (scheme.empty()) return std::nullopt;
  rest.remove_prefix(scheme.size() + 3);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  std::string_view path = rest.substr(authority.size());
  if (authority.find_first_of("@?#") != std::string_view::npos ||
      path.find_first_of("?#") != std::string_view::npos)
    return std::nullopt;
  std::string_view host = authority;
  std::string_view port;
  if (host.starts_with('[')) {  // an IPv6 address
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (host.size() < 3 || host.find_first_not_of("[]0123456789abcdefABCDEF:.") != host.npos)
      return std::nullopt;
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon);
      host = host.substr(0, colon);
    }
    if (host.empty() || host.find_first_of(" \t[]\\") != std::string_view::npos)
      return std::nullopt;
  }
  int portNumber = scheme == "https" ? 443 : 80;
  if (!port.empty()) {
    port.remove_prefix(1);  // the colon
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
    if (!IsDigits(port) || error != std::errc{} || end != port.data() + port.size() ||
        portNumber < 1 || portNumber > 65535)
      return std::nullopt;
  }
  while (path.ends_with('/')) path.remove_suffix(1);
  return BoardAddress{scheme + "://" + std::string(host) + ":" + std::to_string(portNumber),
                      std::string(path)};
}

int RunSubmitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files;
  std::optional<std::string> url;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--to" || arg.starts_with("--to=")) {
      if (url) {
        err << kTool << ": submit takes one --to URL\n";
        return kExitUsage;
      }
      if (arg == "--to" && i + 1 == args.size()) {
        err << kTool << ": --to needs the ranking's URL\n";
        return kExitUsage;
      }
      url = arg == "--to" ? args[++i] : arg.substr(5);
    } else if (arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else {
      err << kTool << ": submit takes FILE... and --to URL, not '" << TerminalText(arg) << "'\n";
      return kExitUsage;
    }
  }
  if (files.empty() || !url) {
    err << kTool << ": submit needs " << (files.empty() ? "the replays to send" : "--to URL")
        << "\n";
    return kExitUsage;
  }
  const std::optional<BoardAddress> address = ParseBoardUrl(*url);
  if (!address) {
    err << kTool << ": '" << TerminalText(*url)
        << "' is not a ranking's address: http://HOST[:PORT][/PATH] or https://...\n";
    return kExitUsage;
  }
  httplib::Client client(address->schemeHostPort);
  if (!client.is_valid()) {
    // Only https can be missing: the HTTP library was built without TLS.
    err << kTool << ": this drovik-scores cannot speak https; use an http:// address\n";
    return kExitUsage;
  }
  // The request's head and its body go out in two writes: without this the body waits for the
  // server to acknowledge the head, which it may delay by 40 ms.
  client.set_tcp_nodelay(true);
  client.set_connection_timeout(kConnectSeconds);
  client.set_read_timeout(kAnswerSeconds);
  client.set_write_timeout(kAnswerSeconds);

  int status = kExitOk;
  const auto settle = [&](int exit) {
    if (status == kExitOk) status = exit;
  };
  PosixFileStore fileStore(std::nullopt);
  for (const std::string& path : files) {
    const std::string shown = TerminalText(path);
    // A file the ranking would refuse as too large is not sent at all.
    const FileReadResult read = fileStore.ReadFile(path, kMaxSubmittedBytes);
    const std::optional<ReadFailure> failed = ReadFailureOf(
        read, {kTool + (": " + shown) + ": no such file\n",
               [&](const std::string& why) {
                 return kTool + (": " + shown) + ": cannot be read (" + TerminalText(why) + ")\n";
               },
               kTool + (": " + shown) + ": not sent: larger than the 1 MiB a ranking takes\n"});
    if (failed) {
      err << failed->message;
      settle(failed->exit);
      continue;
    }
    const httplib::Result answer =
        client.Post(address->basePath + "/api/runs", read.bytes, "application/octet-stream");
    if (!answer) {
      err << kTool << ": " << shown << ": not sent: the ranking at " << TerminalText(*url)
          << " cannot be reached (" << Unreached(answer.error()) << ")\n";
      settle(kExitUnavailable);
      continue;
    }
    const Answer said = Interpret(*answer);
    out << shown << ": " << said.line << "\n";
    settle(said.exit);
  }
  return status;
}

}  // namespace drovik
