// drovik-board's command line: what the operator asked for, or why it cannot be done.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace drovik {

struct BoardCommandLine {
  enum class Action { Serve, Help, Version, Usage } action = Action::Serve;
  std::string problem;  // for Usage: what is wrong, in a few words

  std::string host = "127.0.0.1";
  int port = 8080;
  std::string db;   // empty: the embedded default in the data folder
  int provers = 0;  // 0: one a core
  size_t queueLength = 16;
  double submissionsPerMinute = 20;
  std::string playFolder;
};

BoardCommandLine ParseBoardCommandLine(const std::vector<std::string>& args);
std::string BoardUsage();
// The store's address as a log may show it: a PostgreSQL URL's password and parameters left out.
std::string StoreForLog(const std::string& where);

}  // namespace drovik
