// drovik-board: reads the command line and the environment, opens the store, serves until SIGTERM
// or SIGINT.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_file_store.h"
#include "tools/board/board_command_line.h"
#include "tools/board/board_server.h"
#include "tools/board/run_store.h"

namespace {

// The sysexits values: a malformed command line, a service that cannot be had, a failure of ours.
constexpr int kExitUsage = 64;
constexpr int kExitUnavailable = 69;
constexpr int kExitSoftware = 70;

// Puts back the brackets that parsing took off, so "::1" prints as "[::1]" and its colons stay
// apart from the port's.
std::string HostForAddress(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace

int main(int argc, char** argv) {
  using drovik::BoardCommandLine;
  // With argc at 0 there is no program name to skip, and starting at argv + 1 would put the
  // range's start past its end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  BoardCommandLine line = drovik::ParseBoardCommandLine(args);
  switch (line.action) {
    case BoardCommandLine::Action::Help:
      std::cout << drovik::BoardUsage();
      return 0;
    case BoardCommandLine::Action::Version:
      std::cout << "drovik-board " DROVIK_RELEASE_VERSION "\n";
      return 0;
    case BoardCommandLine::Action::Usage:
      std::cerr << "drovik-board: " << line.problem << "\n" << drovik::BoardUsage();
      return kExitUsage;
    case BoardCommandLine::Action::Serve:
      break;
  }

  if (line.db.empty()) {
    const std::optional<std::string> folder = drovik::UserDataFolder();
    if (!folder) {
      std::cerr << "drovik-board: no data folder (neither XDG_DATA_HOME nor HOME is set): give "
                   "--db sqlite:PATH\n";
      return kExitUsage;
    }
    std::error_code ec;
    // The error code keeps a failure from throwing. It is not examined here; opening the store is
    // the next step that uses the folder.
    std::filesystem::create_directories(*folder, ec);
    line.db = "sqlite:" + *folder + "/board.sqlite3";
  }
  if (!line.playFolder.empty() && !std::filesystem::is_directory(line.playFolder)) {
    std::cerr << "drovik-board: --play-dir " << line.playFolder << " is not a folder\n";
    return kExitUsage;
  }

  // Every thread started from here on leaves the stopping signals to the one that waits for them.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGINT);
  // Threads inherit this mask, so it has to be set before the store or the server can start any.
  // Blocked signals stay pending, so one that arrives during start-up is still there when sigwait
  // is called.
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

  std::unique_ptr<drovik::RunStore> store;
  try {
    // The two exceptions lead to different exit codes: 69 for a store that cannot be reached, 64
    // for a --db value that makes no sense.
    store = drovik::OpenRunStore(line.db);
  } catch (const drovik::StoreUnavailable& e) {
    std::cerr << "drovik-board: the store " << drovik::StoreForLog(line.db)
              << " cannot be opened: " << e.what() << "\n";
    return kExitUnavailable;
  } catch (const std::invalid_argument& e) {
    std::cerr << "drovik-board: --db " << drovik::StoreForLog(line.db) << ": " << e.what() << "\n";
    return kExitUsage;
  }

  drovik::BoardSettings settings;
  // hardware_concurrency may return 0 when the number is unknown, hence the minimum of one prover.
  settings.provers = line.provers > 0
                         ? line.provers
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  settings.queueLength = line.queueLength;
  settings.submissionsPerMinute = line.submissionsPerMinute;
  settings.playFolder = line.playFolder;
  // The server keeps a reference to the store, so store is declared first and outlives it.
  drovik::BoardServer server(*store, settings);
  if (!server.Bind(line.host, line.port)) {
    std::cerr << "drovik-board: cannot listen on " << HostForAddress(line.host) << ":" << line.port
              << "\n";
    return kExitUnavailable;
  }
  std::cerr << "drovik-board: the ranking is on http://" << HostForAddress(line.host) << ":"
            << server.port() << "/ (store " << drovik::StoreForLog(line.db) << ", "
            << settings.provers << " provers)" << std::endl;

  std::atomic<int> signalled = 0;
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stopping, &signal);
    // Set before Stop, so that when Run returns because of a signal, the main thread already finds
    // signalled non-zero.
    signalled = signal;
    server.Stop();
  });
  const bool served = server.Run();
  // Must be worked out before the pthread_kill below, which makes the waiter set signalled too. A
  // Run that ends with no signal counts as a failure even if it returned true.
  const bool failed = !served || signalled == 0;
  // When Run ended by itself the waiter is still in sigwait, and join would hang without this. Its
  // call to Stop then returns at once, as Run is over.
  if (signalled == 0) pthread_kill(waiter.native_handle(), SIGTERM);  // to end the waiting thread
  waiter.join();

  if (failed) {
    std::cerr << "drovik-board: the server stopped on a failure\n";
    return kExitSoftware;
  }
  std::cerr << "drovik-board: stopped by " << (signalled == SIGINT ? "SIGINT" : "SIGTERM") << "\n";
  return 0;
}
