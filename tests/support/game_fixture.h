// A whole game on the fake platform, fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "support/fake_platform.h"
#include "support/game_access.h"

namespace drovik::test {

class TempDir {
 public:
  TempDir() {
    static std::random_device entropy;
    for (;;) {
      const auto candidate =
          std::filesystem::temp_directory_path() / ("drovik-test-" + std::to_string(entropy()));
      // False means the name is already taken, so another is drawn; other failures throw and end
      // the loop.
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate.string();
        break;
      }
    }
  }
  ~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class GameTest : public ::testing::Test {
 protected:
  GameTest() { platform.Attach(&game); }
  std::string ScoreFile() const { return *platform.dataFolder + "/drovik21.ini"; }
  // The texts drawn at the given position, persistent copies included.
  std::vector<std::string> TextsDrawn() const {
    std::vector<std::string> texts;
    // Each text keeps its position: "DrawText@10,20:Hi" becomes "10,20:Hi".
    for (const std::string& line : platform.log)
      if (line.rfind("DrawText@", 0) == 0) texts.push_back(line.substr(9));
    return texts;
  }

  // Declared before `game`, which is built on its interfaces: members are constructed in this
  // order and destroyed in reverse, so the platform outlives the game.
  FakePlatform platform;
  Game game{platform.platform()};
  Canvas& canvas = GameAccess::canvas(game);
  RunState& run = GameAccess::run(game);
  HighScoreTable& table = GameAccess::table(game);
};

}  // namespace drovik::test
