// The game as a backend runs it, with every run recorded: the game sits on a recording layer over
// the backend's platform, and each finished run's replay is kept in the data folder.
#pragma once

#include <string>

#include "game/game.h"
#include "game/rules_version.h"
#include "game/run_observer.h"
#include "replay/recording_platform.h"

namespace drovik {

// The version a replay names: the game whose code proves it.
inline constexpr const char* kGameVersion = kRulesVersion;
inline constexpr const char* kReplayNotKeptMessage = "Drovik could not keep the replay of a run.";

class RecordedGame final : public RunObserver {
 public:
  // Attaches the game to the backend's window through the recording layer.
  explicit RecordedGame(Platform backend);
  RecordedGame(const RecordedGame&) = delete;
  RecordedGame& operator=(const RecordedGame&) = delete;

  Game& game() { return game_; }
  RecordingPlatform& recorder() { return recorder_; }
  // Why the last run's replay could not be kept; empty when it was.
  const std::string& replayProblem() const { return replayProblem_; }

  void RunBegins() override;
  void RunEnded(const GameOverResult& result) override;

 private:
  Platform backend_;
  RecordingPlatform recorder_;
  Game game_;
  std::string replayProblem_;
  bool toldReplayProblem_ = false;
};

}  // namespace drovik
