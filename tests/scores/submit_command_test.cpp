// drovik-scores submit against a small HTTP server in the test, which answers as a ranking can:
// each answer printed on one line and given its exit status, whatever the answer holds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/exit_status.h"
#include "support/game_fixture.h"
#include "tools/board/submission.h"
#include "tools/scores/submit_command.h"

namespace drovik::test {
namespace {

// Bytes no ranking would prove, but the client only carries them: the server here checks that
// they arrive whole and as the body's declared type.
const std::string kReplay = std::string("DROVIK\0replay\xff\x01", 15) + std::string(3000, 'x');

// Answers POST /ANSWER/api/runs with the answer ANSWER names.
class FakeBoard {
 public:
  FakeBoard() {
    // The word captured from the path selects the answer, so one server covers all the cases and
    // keeps no state between requests.
    server_.Post(R"(/(\w+)/api/runs)", [](const httplib::Request& request,
                                          httplib::Response& response) {
      // The body is checked before the answer is chosen. An upload that was cut or wrongly
      // labelled gets a 400 whichever answer was asked for, and the case fails because its
      // expected words are not printed.
      if (request.body != kReplay ||
          request.get_header_value("Content-Type") != "application/octet-stream") {
        response.status = 400;
        response.set_content("the body is not the replay", "text/plain");
        return;
      }
      const std::string answer = request.matches[1];
      const auto reply = [&](int status, const std::string& json) {
        response.status = status;
        response.set_content(json, "application/json");
      };
      if (answer == "stored") {
        reply(201, R"({"id": 41, "score": 1234, "name": "A\"B", "rank": 3})");
      } else if (answer == "again") {
        // The player's name is the word "error" here, so a client that looked for that word in the
        // text instead of for the key would wrongly report a refusal.
        reply(200, R"({"id": 41, "score": 1234, "name": "error", "rank": 5})");
      } else if (answer == "refused") {
        // The doubled backslash sends a JSON escape and not a raw ESC byte. The control character
        // appears only once the client decodes the JSON, so it has to be replaced after that step.
        reply(422, "{\"error\": \"the score in the file is not the run's\\u001b[2J\"}");
      } else if (answer == "copy") {
        reply(409, R"({"error": "the same run as entry 12", "entry": {"id": 12, "name": "x"}})");
      } else if (answer == "large") {
        reply(413, R"({"error": "over 1 MiB"})");
      } else if (answer == "limited") {
        response.set_header("Retry-After", "30");
        reply(429, R"({"error": "too many"})");
      } else if (answer == "busy") {
        response.set_header("Retry-After", "5");
        reply(503, R"({"error": "queue full"})");
      } else {
        response.status = 500;
        // This body is not JSON and has two lines; the client is expected to show just the first
        // of them after the status.
        response.set_content("database down\nstack trace", "text/plain");
      }
    });
    // The port is chosen before the thread starts, so Url can be used as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Bound and listening already: a connection waits in the backlog until the thread accepts it.
  }
  ~FakeBoard() {
    // The order matters: listen_after_bind returns only after the server has been stopped, so
    // joining first would wait for ever.
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& answer) const {
    // The address ends in a slash on purpose. If the client kept it, the path would hold
    // "//api/runs", which the route's pattern does not match.
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + answer + "/";
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A loopback port nothing listens on: bound by the system's choice, then closed.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which asks the system to pick a free one. getsockname
  // then reads back the choice, in network byte order, hence the ntohs below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

struct Outcome {
  int exit;
  std::string out;
  std::string err;
};

Outcome Submit(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int exit = RunSubmitCommand(args, out, err);
  return {exit, out.str(), err.str()};
}

TEST(SubmitCommandTest, PrintsEachAnswerOnOneLineWithItsExitStatus) {
  FakeBoard board;
  TempDir dir;
  const std::string replay = dir.path() + "/run.drovik-replay";
  std::ofstream(replay, std::ios::binary) << kReplay;
  const std::string huge = dir.path() + "/huge.drovik-replay";
  // This is one byte above the limit, so the refusal is due to the size and to nothing else about
  // the file.
  std::ofstream(huge, std::ios::binary) << std::string(kMaxSubmittedBytes + 1, 'x');
  const std::string missing = dir.path() + "/none.drovik-replay";
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(ClosedPort());

  struct Case {
    std::vector<std::string> args;
    ExitStatus exit;
    std::string says;
  };
  // Options are accepted before or after the files, and both as "--to URL" and as "--to=URL". In
  // the cases with two files the status comes from the one that failed, whether it stands second,
  // as the missing file does, or first, as the huge one does.
  for (const Case& c : std::vector<Case>{
           {{replay, "--to", board.Url("stored")}, kExitOk, "stored: rank 3, score 1234, entry 41"},
           {{"--to=" + board.Url("again"), replay},
            kExitOk,
            "already there: rank 5, score 1234, entry 41"},
           // The reason is the server's text: shown, but never sent to the terminal as control.
           {{replay, "--to", board.Url("refused")},
            kExitMismatch,
            "refused: the score in the file is not the run's\uFFFD[2J\n"},
           {{replay, "--to", board.Url("copy")},
            kExitMismatch,
            "refused: the same run as entry 12"},
           {{replay, "--to", board.Url("large")}, kExitDamaged, "too large for the ranking"},
           {{replay, "--to", board.Url("limited")}, kExitTryLater, "try again in 30 s"},
           {{replay, "--to", board.Url("busy")},
            kExitTryLater,
            "proving too many runs; try again in 5 s"},
           {{replay, "--to", board.Url("broken")},
            kExitUnavailable,
            "the ranking answered 500: database down\n"},
           {{replay, "--to", unreachable}, kExitUnavailable, "cannot be reached"},
           // Each file is sent; the first one not stored gives the status.
           {{replay, missing, "--to", board.Url("stored")}, kExitNoInput, "no such file"},
           {{huge, replay, "--to", board.Url("stored")}, kExitDamaged, "larger than the 1 MiB"},
           {{dir.path(), "--to", board.Url("stored")}, kExitUnreadable, "cannot be read"},
           {{replay, "--to", "ftp://127.0.0.1/"}, kExitUsage, "not a ranking's address"},
           {{replay, "--to", "127.0.0.1:8080"}, kExitUsage, "not a ranking's address"},
           {{replay, "--to", "http://127.0.0.1:0"}, kExitUsage, "not a ranking's address"},
           {{replay, "--to", "http://me@127.0.0.1/"}, kExitUsage, "not a ranking's address"},
           {{replay}, kExitUsage, "needs --to URL"},
           {{"--to", board.Url("stored")}, kExitUsage, "needs the replays"},
           {{replay, "--to", "http://a", "--to", "http://b"}, kExitUsage, "one --to URL"},
       }) {
    const Outcome o = Submit(c.args);
    EXPECT_EQ(o.exit, c.exit) << o.out << o.err;
    // Some expected texts end in a line feed, which checks that nothing follows the reason on its
    // line: the second line of the 500 answer would show up here.
    EXPECT_NE((o.out + o.err).find(c.says), std::string::npos) << o.out << o.err;
  }
  // Both files answered, each on its own line, the answer on standard output.
  const Outcome two = Submit({replay, missing, "--to", board.Url("stored")});
  // The comparison is exact, so the missing file may leave no trace on standard output; its
  // message belongs on the error stream.
  EXPECT_EQ(two.out, replay + ": stored: rank 3, score 1234, entry 41\n");
}

TEST(SubmitCommandTest, TakesAnHttpAddressWithItsPathAndRefusesWhatIsNotOne) {
  struct Case {
    std::string url;
    std::optional<std::string> schemeHostPort;
    std::string basePath;
  };
  // A missing port is filled in from the scheme, 443 for https and 80 for http, while slashes at
  // the end of the path are dropped. The brackets of an IPv6 host are kept. Ports have to be plain
  // digits up to 65535, so "+80", an empty port and 65536 are refused, as is an address with a
  // query or a fragment.
  for (const Case& c : std::vector<Case>{
           {"http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
           {"http://127.0.0.1:8080/", "http://127.0.0.1:8080", ""},
           {"https://board.example/drovik//", "https://board.example:443", "/drovik"},
           {"http://[::1]:81/a/b", "http://[::1]:81", "/a/b"},
           {"http://localhost", "http://localhost:80", ""},
           {"http://", std::nullopt, ""},
           {"http://:80/", std::nullopt, ""},
           {"http://host:65536", std::nullopt, ""},
           {"http://host:+80", std::nullopt, ""},
           {"http://host:", std::nullopt, ""},
           {"http://host/?limit=1", std::nullopt, ""},
           {"http://host#top", std::nullopt, ""},
           {"http://[::1", std::nullopt, ""},
           {"HTTP//host", std::nullopt, ""},
       }) {
    const std::optional<BoardAddress> parsed = ParseBoardUrl(c.url);
    // This has to be a fatal check: once both sides agree on whether there is a value, the two
    // optionals can be read below without testing the expected one again.
    ASSERT_EQ(parsed.has_value(), c.schemeHostPort.has_value()) << c.url;
    if (!parsed) continue;
    EXPECT_EQ(parsed->schemeHostPort, *c.schemeHostPort) << c.url;
    EXPECT_EQ(parsed->basePath, c.basePath) << c.url;
  }
}

}  // namespace
}  // namespace drovik::test
