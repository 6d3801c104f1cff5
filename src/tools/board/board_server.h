// drovik-board's HTTP side: the routes, the bounds every request is held to, the proving queue
// submissions wait in, the per-address limit, the metrics and one log line per request. The
// store and the proof are handed in; nothing here reaches SQL or HTML but through them and
// HtmlText. The store is used from every request thread and prover at once, as the SQLite and
// PostgreSQL stores allow.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "tools/board/run_store.h"

namespace drovik {

struct BoardSettings {
  int provers = 2;                   // proving threads
  size_t queueLength = 16;           // submissions that may wait for a prover
  double submissionsPerMinute = 20;  // per address, with as many saved up; 0: no limit
  std::string playFolder;            // the browser version's site, served at /play/ when set
  int readTimeoutSeconds = 10;
  int writeTimeoutSeconds = 10;
  int keepAliveSeconds = 5;
  size_t keepAliveRequests = 20;
  // Where each request's line goes; stderr when empty.
  std::function<void(const std::string& line)> log;
};

class BoardServer {
 public:
  BoardServer(RunStore& store, BoardSettings settings);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Binds the listening socket: port 0 takes a free one. False when the address cannot be had.
  bool Bind(const std::string& host, int port);
  int port() const;
  // Serves until Stop; false when it could not.
  bool Run();
  // From any thread or a signal's waiting thread: stops accepting, lets the requests in progress
  // end and Run return.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace drovik
