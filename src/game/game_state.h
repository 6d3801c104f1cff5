// The part of the game's state a run starts from that no platform call gives back: where the
// random sequence stands, the playfield's size, the mark's last position and the high-score
// table (the result screen ranks against it). A recording keeps it as bytes at Start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/game.h"

namespace drovik {

std::string SaveRunStart(Game& game);
// False, leaving the game as it was, when `bytes` are not a state SaveRunStart wrote.
bool RestoreRunStart(Game& game, std::string_view bytes);

}  // namespace drovik
