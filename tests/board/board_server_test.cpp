// The board over HTTP, in process on a free loopback port: its routes and answers, names shown as
// text only, and the bounds that keep a flood, a huge body or broken HTTP from hurting it.
#include "tools/board/board_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "board/recorded_run.h"
#include "replay/sha256.h"
#include "support/game_fixture.h"
#include "support/memory_run_store.h"
#include "tools/board/submission.h"

namespace drovik::test {
namespace {

// Drives a running board server through real sockets and checks what comes back. Start puts the
// server's loop on a second thread, while the test body sends requests, nearly all through a fresh
// client each time. Both sides share the fixture's store, so a test can make it fail or stall
// while the server is running. Start has to come before any request, because the helpers reach the
// port through the server it creates. Log lines and gauges may lag behind an answer, so they are
// polled for rather than read once.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first line a raw connection gets back for `request`; empty when the server closes it
// unanswered or says nothing for ten seconds.
std::string FirstLineFor(int port, const std::string& request) {
  // A plain socket, because an HTTP client would not send the malformed requests these cases need.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval wait{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // The server may close before it has taken the whole request; without MSG_NOSIGNAL the
    // resulting SIGPIPE would end the test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // Stops at the first line end instead of waiting for the server to close. A close, an error or
    // the receive timeout gives n <= 0 and ends the loop too.
    for (ssize_t n; !Has(answer, "\r\n") && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
      answer.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

class BoardServerTest : public ::testing::Test {
 protected:
  // Takes the settings by value and replaces their log with one that collects lines for Log() and
  // AwaitLogLine().
  void Start(BoardSettings settings = {}) {
    settings.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    server_ = std::make_unique<BoardServer>(store, std::move(settings));
    // Port 0 lets the system choose a free port, so parallel test runs do not collide. Binding
    // comes before the thread starts, so port() is known once Start returns.
    ASSERT_TRUE(server_->Bind("127.0.0.1", 0));
    serving_ = std::thread([this] { server_->Run(); });
  }
  // Stop lets Run return, which the join waits for; destroying a thread that is still joinable
  // would terminate the process.
  ~BoardServerTest() override {
    if (!server_) return;
    server_->Stop();
    serving_.join();
  }

  // A client per request lets several threads post at once. The long read timeout is needed
  // because a submission is answered only after its proof and its Add, which a test may hold up.
  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client->set_read_timeout(60);
    return client;
  }
  httplib::Result Post(const std::string& body) const {
    return Client()->Post("/api/runs", body, "application/octet-stream");
  }
  httplib::Result Get(const std::string& path) const { return Client()->Get(path.c_str()); }
  // Returns a copy made under the lock, so the caller can walk it while the server goes on
  // logging.
  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }
  // Waits (up to a minute) for /metrics to show `line`.
  void AwaitMetric(const std::string& line) {
    for (int i = 0; i < 6000; ++i) {
      // The newline pins the end of the value: without it, waiting for "queue_length 1" would also
      // accept "queue_length 12".
      if (Has(Get("/metrics")->body, line + "\n")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the metrics never showed " << line;
  }
  int port() const { return server_->port(); }
  // The log's line holding `part`, which the server writes once it has answered.
  std::string AwaitLogLine(const std::string& part) {
    for (int i = 0; i < 6000; ++i) {
      for (const std::string& line : Log())
        if (Has(line, part)) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // FAIL() returns without a value and so cannot be used in a function that returns a string;
    // this records the failure and goes on.
    ADD_FAILURE() << "no line of the log holds " << part;
    return {};
  }

  // Declared before server_, so it is destroyed after it: the server works on this very object.
  MemoryRunStore store;

 private:
  std::unique_ptr<BoardServer> server_;
  std::thread serving_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_F(BoardServerTest, StoresAProvenRunAndServesItAsJsonAPageAndItsBytes) {
  Start();
  const std::string run = RecordedRun();
  const std::string sha = HexDigest(Sha256Of(run));

  auto added = Post(run);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 201) << added->body;
  EXPECT_EQ(added->get_header_value("Content-Type"), "application/json; charset=utf-8");
  for (const std::string& field :
       std::vector<std::string>{"\"id\": 1,", "\"rank\": 1,", "\"name\": \"Tester\"",
                                "\"sha256\": \"" + sha + "\"", "\"code\": \"", "\"stamp\": \""})
    EXPECT_TRUE(Has(added->body, field)) << field << " in " << added->body;

  // Posting the same bytes again is no error: 200 instead of 201, with the id of the entry already
  // there.
  auto again = Post(run);
  EXPECT_EQ(again->status, 200);
  EXPECT_TRUE(Has(again->body, "\"id\": 1,")) << again->body;
  // Only the claimed score goes up by 100; the recorded input still plays out to the old one, so
  // the proof fails.
  auto boasted = Post(EditedRun(run, [](ReplayFile& r) { r.finalScore += 100; }));
  EXPECT_EQ(boasted->status, 422);
  EXPECT_TRUE(Has(boasted->body, "{\"error\": \"the replay does not prove")) << boasted->body;

  auto ranking = Get("/api/runs");
  EXPECT_EQ(ranking->status, 200);
  EXPECT_TRUE(
      Has(ranking->body, "\"total\": 1, \"limit\": 50, \"offset\": 0, \"runs\": [{\"id\": 1,"))
      << ranking->body;
  EXPECT_TRUE(Has(Get("/api/runs?limit=1&offset=1")->body, "\"runs\": []"));
  EXPECT_EQ(Get("/api/runs/1")->status, 200);
  auto missing = Get("/api/runs/2");
  EXPECT_EQ(missing->status, 404);
  EXPECT_TRUE(Has(missing->body, "\"error\"")) << missing->body;

  auto bytes = Get("/runs/1.drovik-replay");
  EXPECT_EQ(bytes->status, 200);
  EXPECT_EQ(bytes->body, run);
  EXPECT_EQ(bytes->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_TRUE(Has(bytes->get_header_value("Content-Disposition"), "drovik-run-1.drovik-replay"));
  EXPECT_EQ(Get("/runs/2.drovik-replay")->status, 404);

  auto page = Get("/");
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(Has(page->get_header_value("Content-Security-Policy"), "default-src 'none'"));
  for (const char* part :
       {"<meta name=\"viewport\"", "<bdi>Tester</bdi>", "href=\"/runs/1.drovik-replay\"",
        "possible under the game's rules", "not show who or what played it"})
    EXPECT_TRUE(Has(page->body, part)) << part;
  EXPECT_EQ(Get("/board.css")->status, 200);
  EXPECT_EQ(Get("/healthz")->body, "ok\n");

  // Three posts went in: the run, its repeat and the boasted copy. The repeat is proved again
  // before it is found to be stored, hence 2 proven, 1 not proven and 3 timed proofs, but only 1
  // added.
  const std::string metrics = Get("/metrics")->body;
  for (const char* line : {"drovik_board_proofs_total{verdict=\"proven\"} 2\n",
                           "drovik_board_proofs_total{verdict=\"not_proven\"} 1\n",
                           "drovik_board_refusals_total{reason=\"not_proven\"} 1\n",
                           "drovik_board_submissions_total{outcome=\"added\"} 1\n",
                           "drovik_board_submissions_total{outcome=\"already_there\"} 1\n",
                           "drovik_board_requests_total{status=\"422\"} 1\n",
                           "drovik_board_queue_length 0\n", "drovik_board_proof_seconds_count 3\n",
                           "drovik_board_proof_seconds_bucket{le=\"+Inf\"} 3\n"})
    EXPECT_TRUE(Has(metrics, line)) << line << metrics;

  // One line a request; a path's control characters never reach the operator's terminal.
  EXPECT_EQ(Get("/%1b%5b31mred")->status, 404);
  // %1b decodes to the escape character and %5b to "[". The log shows U+FFFD, written here as its
  // three UTF-8 bytes, in place of the escape and keeps the printable rest.
  EXPECT_TRUE(Has(AwaitLogLine("red 404"), " 127.0.0.1 GET /\xEF\xBF\xBD[31mred 404 "));
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return Has(l, " POST /api/runs 201 "); }),
            1);
}

TEST_F(BoardServerTest, AHostileNameIsShownAsTextOnly) {
  Start();
  // Markup, quotes, and a right-to-left override and isolate that would reorder the row.
  const std::string name = "<script>alert(\"x\")</script> & 'q' \u202Eevil\u2066";
  auto added = Post(RecordedRun({.name = name}));
  ASSERT_EQ(added->status, 201) << added->body;
  EXPECT_TRUE(Has(added->body, "\\u202e")) << added->body;

  const std::string page = Get("/")->body;
  // The literal is split before "evil" because a hex escape takes every hex digit that follows,
  // and "e" is one.
  EXPECT_TRUE(Has(page,
                  "<bdi>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39; "
                  "\xEF\xBF\xBD"
                  "evil\xEF\xBF\xBD</bdi>"))
      << page;
  EXPECT_FALSE(Has(page, "<script"));
  EXPECT_FALSE(Has(page, "\u202E"));
  EXPECT_FALSE(Has(page, "\u2066"));
  const std::string json = Get("/api/runs")->body;
  EXPECT_FALSE(Has(json, "\u202E"));
  // In JSON the markup stays as it is and just the quotes are escaped; turning it into harmless
  // text is the HTML page's job.
  EXPECT_TRUE(Has(json, "\"name\": \"<script>alert(\\\"x\\\")</script>")) << json;
}

TEST_F(BoardServerTest, BoundsRequestsAndAnswersBrokenOnesWithoutFalling) {
  BoardSettings settings;
  settings.submissionsPerMinute = 2;
  // Lets the half-sent request below end after about a second, well inside the ten seconds
  // FirstLineFor waits.
  settings.readTimeoutSeconds = 1;
  Start(settings);

  // One byte over the limit. This post does not use up the allowance of two, as the two 422
  // answers further down show.
  auto large = Post(std::string(kMaxSubmittedBytes + 1, 'x'));
  EXPECT_EQ(large->status, 413);
  EXPECT_TRUE(Has(large->body, "{\"error\": \"the replay is larger than")) << large->body;

  // 0 and 501 lie just outside the accepted limits, and 500 is accepted below. "5x" must be
  // refused whole, not read as 5.
  for (const char* query : {"limit=0", "limit=501", "offset=-1", "limit=abc", "limit=5x"}) {
    auto refused = Get(std::string("/api/runs?") + query);
    EXPECT_EQ(refused->status, 400) << query;
    EXPECT_TRUE(Has(refused->body, "\"error\"")) << query;
  }
  EXPECT_EQ(Get("/api/runs?limit=500&offset=3")->status, 200);
  EXPECT_EQ(Get("/api/runs/abc")->status, 404);
  // Too large for a 64-bit id, so it must end as an unknown run and not as an overflow or a server
  // error.
  EXPECT_EQ(Get("/api/runs/99999999999999999999")->status, 404);

  // Two submissions a minute from one address, then 429 until its next turn.
  EXPECT_EQ(Post("not a replay")->status, 422);
  EXPECT_EQ(Post("not a replay")->status, 422);
  auto limited = Post("not a replay");
  EXPECT_EQ(limited->status, 429);
  EXPECT_GE(std::stoi(limited->get_header_value("Retry-After")), 1);

  struct Case {
    const char* what;
    std::string request;
    const char* firstLine;
  };
  // The binary case passes its length, 9, because the text begins with a zero byte and would
  // otherwise be taken as empty. The announced body is never sent, so its 413 has to come from the
  // Content-Length alone.
  const std::vector<Case> cases = {
      {"no HTTP at all", "GARBAGE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"binary bytes", std::string("\x00\xff\x16\x03\x01\r\n\r\n", 9), "HTTP/1.1 400 Bad Request"},
      {"a header past the library's bound",
       "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(10000, 'a') + "\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"an address past the bound", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 414 URI Too Long"},
      {"a body announced past the bound",
       "POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
      {"a request that stops halfway (the read timeout ends it)", "GET / HTTP/1.1\r\nHost: x\r\n",
       "HTTP/1.1 400 Bad Request"},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLineFor(port(), c.request), c.firstLine) << c.what;
  EXPECT_EQ(Get("/healthz")->status, 200);
}

TEST_F(BoardServerTest, AFullProvingQueueAsksToComeBackLater) {
  BoardSettings settings;
  settings.provers = 1;
  settings.queueLength = 1;
  Start(settings);
  // The store's Add waits on this, which keeps the only prover busy for as long as the test wants.
  // A shared future can be waited on repeatedly and stays ready, so later Adds pass straight
  // through.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  store.duringAdd = [released] { released.wait(); };

  const std::string first = RecordedRun({.path = 1});
  const std::string second = RecordedRun({.path = 2});
  const std::string third = RecordedRun({.path = 3});
  auto proving = std::async(std::launch::async, [&] { return Post(first)->status; });
  // The first run must have left the queue before the second is posted, or the second could find
  // the single place taken and be refused.
  AwaitMetric("drovik_board_provers_busy 1");
  auto waiting = std::async(std::launch::async, [&] { return Post(second)->status; });
  AwaitMetric("drovik_board_queue_length 1");

  // Prover and queue are both full now. The refusal has to come at once: release happens further
  // down, so a server that waited here would stall the test.
  auto refused = Post(third);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->get_header_value("Retry-After"), "2");
  EXPECT_TRUE(Has(refused->body, "\"error\"")) << refused->body;
  EXPECT_TRUE(Has(Get("/metrics")->body, "drovik_board_refusals_total{reason=\"queue_full\"} 1\n"));

  release.set_value();
  EXPECT_EQ(proving.get(), 201);
  EXPECT_EQ(waiting.get(), 201);
  // The refused run was not kept in any way, so the same bytes are now added as new.
  EXPECT_EQ(Post(third)->status, 201);
}

TEST_F(BoardServerTest, AnUnreachableStoreIsTold) {
  Start();
  store.unavailable = true;
  auto submitted = Post(RecordedRun());
  EXPECT_EQ(submitted->status, 503);
  EXPECT_FALSE(submitted->get_header_value("Retry-After").empty());
  // The health check depends on the store as well, so it fails along with the pages.
  for (const char* path : {"/healthz", "/", "/api/runs", "/api/runs/1", "/runs/1.drovik-replay"})
    EXPECT_EQ(Get(path)->status, 503) << path;
  store.unavailable = false;
  EXPECT_EQ(Get("/healthz")->status, 200);
}

TEST_F(BoardServerTest, ServesTheBrowserVersionUnderPlayAndNothingOutsideIt) {
  TempDir site;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // server reads it.
  std::ofstream(site.path() + "/index.html") << "<!DOCTYPE html><title>Drovik</title>";
  BoardSettings settings;
  settings.playFolder = site.path();
  Start(settings);

  auto index = Get("/play/");
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->body, "<!DOCTYPE html><title>Drovik</title>");
  EXPECT_TRUE(Has(index->get_header_value("Content-Security-Policy"), "'wasm-unsafe-eval'"));
  auto bare = Get("/play");
  // The redirect adds the final slash, without which the browser would resolve the page's relative
  // links against the root.
  EXPECT_EQ(bare->status, 302);
  EXPECT_EQ(bare->get_header_value("Location"), "/play/");
  EXPECT_TRUE(Has(Get("/")->body, "href=\"/play/\""));
  // One path climbs with plain dots, the other with encoded ones that become ".." only after
  // decoding.
  for (const char* outside : {"/play/../CMakeCache.txt", "/play/%2e%2e/%2e%2e/etc/passwd"})
    EXPECT_EQ(Get(outside)->status, 404) << outside;
}

}  // namespace
}  // namespace drovik::test
