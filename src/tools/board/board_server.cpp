/*
 * Serves the ranking over HTTP and takes in replays to be proved. Reads go from their route
 * through Read to the store on the request's own thread. A submission passes the rate limiter and
 * a first check, then waits on its request thread while a prover runs ProveAndStore and hands the
 * result back through a promise. Answer turns that result into a response, and Log notes each
 * answered request. Bind has to succeed before Run, and Stop may come from another thread at any
 * time.
 */
#include "tools/board/board_server.h"

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "game/proof.h"
#include "text/output_text.h"
#include "tools/board/board_json.h"
#include "tools/board/board_metrics.h"
#include "tools/board/proving_queue.h"
#include "tools/board/ranking_page.h"
#include "tools/board/rate_limiter.h"
#include "tools/board/submission.h"

namespace drovik {

namespace {

constexpr int64_t kDefaultLimit = 50;
constexpr int64_t kMaxLimit = 500;
// The HTML page falls back to this when its limit is absent or unusable, while the JSON route has
// its own default and answers 400 to a bad one.
constexpr int64_t kPageLimit = 100;
constexpr int kRetryAfterQueueFull = 2;
constexpr int kRetryAfterStoreUnavailable = 5;
// Requests that read the ranking while every submission thread waits for a prover.
constexpr int kReadingThreads = 8;
// What a log line shows of a request's path.
constexpr size_t kLoggedPathBytes = 200;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kPagePolicy =
    "default-src 'none'; style-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
// The browser version's own policy: its script and WebAssembly, and the ranking to submit to.
constexpr const char* kPlayPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A whole number of the query within [low, high]; `fallback` when absent, nothing when malformed
// or out of bounds.
std::optional<int64_t> QueryNumber(const httplib::Request& req, const char* key, int64_t fallback,
                                   int64_t low, int64_t high) {
  if (!req.has_param(key)) return fallback;
  const std::string text = req.get_param_value(key);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A parameter that is present but empty, as in "limit=", has no digits and gives nothing instead
  // of the fallback. "10abc" fails because end stops before the text does.
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// Relies on the routes that call it: their pattern lets through 1 to 18 digits, which fit in an
// int64_t, so the conversion cannot fail and its result is not checked. A route with a looser
// pattern would need that check.
int64_t IdOf(const httplib::Request& req) {
  int64_t id = 0;
  // str() returns a temporary, which the const reference keeps alive until the function ends.
  const std::string& text = req.matches[1].str();
  std::from_chars(text.data(), text.data() + text.size(), id);
  return id;
}

// The library's own refusals, said in words.
std::string StatusText(int status) {
  switch (status) {
    case 400:
      return "the request is malformed";
    case 404:
      return "nothing is here";
    case 405:
      return "this method is not allowed here";
    case 413:
      return "the replay is larger than " + std::to_string(kMaxSubmittedBytes) + " bytes";
    case 414:
      return "the address is too long";
    case 416:
      return "the range cannot be served";
    default:
      return "the request failed (" + std::to_string(status) + ")";
  }
}

void SendJson(httplib::Response& res, int status, const std::string& json) {
  res.status = status;
  res.set_content(json + "\n", kJson);
}

}  // namespace

// Holds everything a request needs, shared by the request threads and the provers. Bind, Run and
// Stop control the library's server, Configure and Route set it up once in the constructor, and
// the other methods run for single requests.
class BoardServer::Impl {
 public:
  // settings is moved from first, so the queue and the limiter are built from settings_, not from
  // the parameter. The limiter gets the same number twice, as the rate per minute and as the
  // amount that can be saved up.
  Impl(RunStore& store, BoardSettings settings)
      : settings_(std::move(settings)),
        store_(store),
        queue_(settings_.provers, settings_.queueLength),
        limiter_(settings_.submissionsPerMinute, settings_.submissionsPerMinute) {
    if (!settings_.log) settings_.log = [this](const std::string& line) { LogToStderr(line); };
    Configure();
    Route();
  }

  bool Bind(const std::string& host, int port) {
    if (port == 0) {
      // For port 0 the library returns the port it took, or a negative number on failure. port_
      // keeps it so that the caller can print the real address.
      port_ = http_.bind_to_any_port(host);
      return port_ > 0;
    }
    if (!http_.bind_to_port(host, port)) return false;
    port_ = port;
    return true;
  }
  int port() const { return port_; }

  bool Run() {
    // running_ is set before stopping_ is read, and Stop does the two in the opposite order.
    // Whichever thread comes first, either Run sees the stop and does not listen, or Stop sees Run
    // and keeps asking. Swapping the steps on either side could lose a stop.
    running_ = true;
    // A Stop that came first is kept: the library would forget one made before it listens.
    const bool served = stopping_ || http_.listen_after_bind();
    running_ = false;
    return served;
  }

  // Returns once Run has left the library, or at once when Run is not active. A request handler
  // must not call it: Run waits for handlers to end, and the handler would be waiting for Run.
  // stopping_ is not cleared again, so a stopped server does not serve a second time.
  void Stop() {
    stopping_ = true;
    // The library's stop acts only once it is listening: asked again until Run returns.
    while (running_) {
      http_.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  void Configure() {
    // Request threads: one for each submission a prover or the queue can hold, as each waits for
    // its proof, and some for reading the ranking meanwhile.
    const size_t threads =
        static_cast<size_t>(queue_.provers()) + settings_.queueLength + kReadingThreads;
    // With 4 provers and a queue of 16 this makes 4 + 16 + 8 = 28 threads. Fewer would let waiting
    // submissions take every thread and hold up the reads. The library owns the pool it is given
    // and deletes it.
    http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // An answer goes out in two writes; without this the second waits for the client's
    // delayed acknowledgement of the first, 40 ms on Linux, on every kept-alive read.
    http_.set_tcp_nodelay(true);
    // The library refuses a larger body with 413 before Submit is called, and the error handler
    // below supplies the words.
    http_.set_payload_max_length(kMaxSubmittedBytes);
    http_.set_read_timeout(settings_.readTimeoutSeconds);
    http_.set_write_timeout(settings_.writeTimeoutSeconds);
    http_.set_keep_alive_timeout(settings_.keepAliveSeconds);
    http_.set_keep_alive_max_count(settings_.keepAliveRequests);
    http_.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    http_.set_logger(
        [this](const httplib::Request& req, const httplib::Response& res) { Log(req, res); });
    http_.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
          // Only the answers that carry no text of their own: the library's 400, 404, 413 and such.
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          const std::string reason = StatusText(res.status);
          // Callers of the API get their errors as JSON, everyone else as plain text.
          if (req.path.starts_with("/api/"))
            SendJson(res, res.status, ErrorJson(reason));
          else
            res.set_content(reason + "\n", "text/plain; charset=utf-8");
          return httplib::Server::HandlerResponse::Handled;
        }));
    // Catches what a handler throws on its request thread, apart from the StoreUnavailable that
    // Read deals with itself. Exceptions on a prover's thread do not come here; ProveAndStore
    // handles those.
    http_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
          SendJson(res, 500, ErrorJson("the server failed to answer this request"));
        });
  }

  void Route() {
    http_.Post("/api/runs",
               [this](const httplib::Request& req, httplib::Response& res) { Submit(req, res); });
    http_.Get("/api/runs", [this](const httplib::Request& req, httplib::Response& res) {
      const std::optional<int64_t> limit = QueryNumber(req, "limit", kDefaultLimit, 1, kMaxLimit);
      // Half the range is the upper bound, so adding a limit to an offset cannot overflow.
      const std::optional<int64_t> offset =
          QueryNumber(req, "offset", 0, 0, std::numeric_limits<int64_t>::max() / 2);
      if (!limit || !offset) {
        SendJson(res, 400,
                 ErrorJson("limit must be from 1 to " + std::to_string(kMaxLimit) +
                           " and offset a whole number from 0"));
        return;
      }
      Read(res, [&] {
        // The page and the total are two separate reads, so a run stored between them can show in
        // the total alone.
        SendJson(res, 200,
                 RankingJson(store_.Ranking(*limit, *offset), store_.Count(), *limit, *offset));
      });
    });
    http_.Get(R"(/api/runs/(\d{1,18}))",
              [this](const httplib::Request& req, httplib::Response& res) {
                Read(res, [&] {
                  if (std::optional<BoardEntry> entry = store_.Find(IdOf(req)))
                    SendJson(res, 200, EntryJson(*entry));
                  else
                    SendJson(res, 404, ErrorJson("no entry has this id"));
                });
              });
    http_.Get(R"(/runs/(\d{1,18})\.drovik-replay)", [this](const httplib::Request& req,
                                                           httplib::Response& res) {
      Read(res, [&] {
        const int64_t id = IdOf(req);
        if (std::optional<std::string> bytes = store_.ReplayBytes(id)) {
          res.set_header("Content-Disposition", "attachment; filename=\"drovik-run-" +
                                                    std::to_string(id) + ".drovik-replay\"");
          res.set_content(std::move(*bytes), "application/octet-stream");
        } else {
          res.status = 404;
          res.set_content("no entry has this id\n", "text/plain; charset=utf-8");
        }
      });
    });
    http_.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
      // A bad number in the page's address falls back to the default, where the JSON route would
      // answer 400.
      const int64_t limit =
          QueryNumber(req, "limit", kPageLimit, 1, kMaxLimit).value_or(kPageLimit);
      const int64_t offset =
          QueryNumber(req, "offset", 0, 0, std::numeric_limits<int64_t>::max() / 2).value_or(0);
      Read(res, [&] {
        RankingView view;
        // The store is read before any header is set, so if it throws, the 503 goes out without
        // the page's policy and caching headers.
        view.runs = store_.Ranking(limit, offset);
        view.total = store_.Count();
        view.offset = offset;
        view.limit = limit;
        view.canPlay = !settings_.playFolder.empty();
        res.set_header("Content-Security-Policy", kPagePolicy);
        res.set_header("Cache-Control", "no-cache");
        res.set_content(RankingPage(view), "text/html; charset=utf-8");
      });
    });
    http_.Get("/board.css", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(RankingStyle()), "text/css; charset=utf-8");
    });
    http_.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
      Read(res, [&] {
        // The count itself is dropped. The call is there to reach the store, so that an
        // unreachable one turns the health check into a 503.
        store_.Count();
        res.set_content("ok\n", "text/plain; charset=utf-8");
      });
    });
    // Does not go through Read because it asks nothing of the store: the metrics can still be
    // scraped while the database is down.
    http_.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(metrics_.Text(queue_.Waiting(), queue_.Busy(), queue_.provers()),
                      "text/plain; version=0.0.4; charset=utf-8");
    });
    if (!settings_.playFolder.empty()) {
      // A browser installs the page only from a manifest served as one.
      http_.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
      http_.set_mount_point(
          "/play/", settings_.playFolder,
          {{"Content-Security-Policy", kPlayPolicy}, {"Cache-Control", "no-cache"}});
      // The redirect adds the closing slash, without which a browser would resolve the page's
      // relative links against "/" instead of "/play/".
      http_.Get("/play", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/play/");
      });
    }
  }

  // A read of the store, answered 503 when the store cannot be reached.
  template <typename Reading>
  void Read(httplib::Response& res, Reading reading) {
    // Only StoreUnavailable is caught. Anything else goes on to the exception handler and becomes
    // a 500.
    try {
      reading();
    } catch (const StoreUnavailable&) {
      res.set_header("Retry-After", std::to_string(kRetryAfterStoreUnavailable));
      res.status = 503;
      res.set_content("the ranking's database is unavailable\n", "text/plain; charset=utf-8");
    }
  }

  // The checks run from cheap to costly: the address's rate, a first look at the body, a place in
  // the queue, then the proof. Refusals for rate and for a full queue are counted here because
  // they have no Submission; the others are counted in Answer.
  void Submit(const httplib::Request& req, httplib::Response& res) {
    // One reading of the clock serves both limiter calls, so the wait in Retry-After is worked out
    // for the same moment as the refusal.
    const auto now = RateLimiter::Clock::now();
    if (!limiter_.Allow(req.remote_addr, now)) {
      metrics_.CountRefusal(Refusal::RateLimited);
      res.set_header("Retry-After",
                     std::to_string(limiter_.SecondsUntilAllowed(req.remote_addr, now)));
      SendJson(res, 429, ErrorJson("too many submissions from this address; try again later"));
      return;
    }
    if (std::optional<Submission> refused = RefuseUnread(req.body)) {
      Answer(res, *refused);
      return;
    }
    // The request's thread waits for the answer below, so the job may read its body in place.
    std::promise<Submission> answer;
    // The job holds a reference to answer and a view of req.body, both of which live only as long
    // as this call. Once the job is queued, Submit must not return before the result is in; the
    // early return below is for a job that was not taken.
    const bool queued = queue_.TryPost([this, &answer, body = std::string_view(req.body)] {
      answer.set_value(ProveAndStore(body));
    });
    if (!queued) {
      metrics_.CountRefusal(Refusal::QueueFull);
      res.set_header("Retry-After", std::to_string(kRetryAfterQueueFull));
      SendJson(res, 503, ErrorJson("every prover is busy; try again in a moment"));
      return;
    }
    // Blocks until a prover has set the value, which is why the thread pool is sized to include
    // waiting submissions.
    Answer(res, answer.get_future().get());
  }

  // Runs on a prover's thread. Exceptions are turned into a 500 result so that the promise is
  // still given a value and the waiting request thread is released.
  Submission ProveAndStore(std::string_view body) {
    try {
      const auto start = std::chrono::steady_clock::now();
      const Proof proof = ProveReplay(body);
      // Times ProveReplay alone: the wait in the queue and the storing are left out of the
      // histogram.
      metrics_.CountProof(
          proof.verdict,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return SubmitProven(store_, body, proof, NowSeconds());
    } catch (const std::exception&) {
      Submission failed;
      failed.status = 500;
      failed.reason = "the server failed to prove this replay";
      return failed;
    }
  }

  void Answer(httplib::Response& res, const Submission& submission) {
    metrics_.CountRefusal(submission.refusal);
    // Both success statuses must come with an entry, which is dereferenced without a check.
    if (submission.status == 201 || submission.status == 200) {
      metrics_.CountStored(submission.status);
      SendJson(res, submission.status, EntryJson(*submission.entry));
      return;
    }
    if (submission.status == 503)
      res.set_header("Retry-After", std::to_string(kRetryAfterStoreUnavailable));
    SendJson(res, submission.status, ErrorJson(submission.reason, submission.entry));
  }

  void Log(const httplib::Request& req, const httplib::Response& res) {
    metrics_.CountRequest(res.status);
    // The path is the client's: shown as text only, and cut short.
    std::string path = TerminalText(req.path.substr(0, kLoggedPathBytes));
    // Request threads can get here at the same time, so a log function passed in the settings has
    // to do its own locking, as LogToStderr does with logMutex_.
    settings_.log(UtcTime(NowSeconds()) + " " + req.remote_addr + " " + TerminalText(req.method) +
                  " " + path + " " + std::to_string(res.status) + " " +
                  std::to_string(res.body.size()));
  }

  void LogToStderr(const std::string& line) {
    std::lock_guard lock(logMutex_);
    std::cerr << line << '\n';
  }

  // Order matters here. settings_ comes first because the queue and the limiter are built from it.
  // Destruction runs backwards, so http_ goes before the members its handlers use, and queue_
  // before metrics_, which its jobs update.
  BoardSettings settings_;
  RunStore& store_;
  BoardMetrics metrics_;
  ProvingQueue queue_;
  RateLimiter limiter_;
  std::mutex logMutex_;
  httplib::Server http_;
  int port_ = 0;
  std::atomic<bool> running_ = false;
  std::atomic<bool> stopping_ = false;
};

BoardServer::BoardServer(RunStore& store, BoardSettings settings)
    : impl_(std::make_unique<Impl>(store, std::move(settings))) {}

// Defined here, where Impl is complete, because the unique_ptr in the header cannot delete an
// incomplete type.
BoardServer::~BoardServer() = default;

bool BoardServer::Bind(const std::string& host, int port) {
  return impl_->Bind(host, port);
}

int BoardServer::port() const {
  return impl_->port();
}

bool BoardServer::Run() {
  return impl_->Run();
}

void BoardServer::Stop() {
  impl_->Stop();
}

}  // namespace drovik
