// The state a run starts from (run_start.h) as the bytes a recording keeps at Start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/game.h"

namespace drovik {

std::string SaveRunStart(const Game& game);
// Nothing when `bytes` are not a state SaveRunStart wrote.
std::optional<RunStart> ReadRunStart(std::string_view bytes);
// False, leaving the game as it was, when `bytes` are not a state SaveRunStart wrote.
bool RestoreRunStart(Game& game, std::string_view bytes);

}  // namespace drovik
