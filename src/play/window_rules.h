// Where the window's rules put things on the screen: the window centred at the start, the lane a
// run holds the pointer on, the screen a run gives it back to, and the narrowest window the game
// plays in. They are stated for
// the game's classic window: a fixed single border of 3 pixels, and above the client area a
// caption and a menu bar that with the border make 40 pixels.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace drovik {

// The client origin that centres the window's outer frame on the screen.
struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
};
ScreenPoint CentredClientOrigin(const WindowGeometry& geometry);

// The lane: one screen row inside the window, 40 pixels above where the outer frame of a window
// of the field's height would end, from 2 pixels inside the client area's left edge to 1 pixel
// short of its right edge.
Rect32 LaneFor(const WindowGeometry& geometry, int16_t fieldWidth, int16_t fieldHeight);

// The whole screen, which frees the pointer.
Rect32 WholeScreen(const WindowGeometry& geometry);

// Whether the window is too narrow to play in: its outer width is measured in twips against the
// width a window of the field needs at 15 twips a pixel.
bool TooNarrowToPlay(const WindowGeometry& geometry);

}  // namespace drovik
