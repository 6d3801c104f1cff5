// How the playfield's own pixels stand on a screen of device pixels: zoomed by a whole factor k,
// each game pixel a k x k block, so that a hit lands exactly where its mark is drawn and no pixel
// is ever a blend of two. Nothing here calls Windows, so the conversions are tested alone.
//
// The game's pixels are anchored at the client area: its top-left device pixel is the top-left
// pixel of the game pixel floor(device origin / k). A device position d stands on the game pixel
// gameOrigin + floor((d - deviceOrigin) / k), and the game pixel g covers the device pixels from
// deviceOrigin + (g - gameOrigin) * k to k - 1 further on. Anchoring at the client (rather than
// dividing screen positions by k outright) keeps every client pixel of the game on one whole block
// wherever the window stands.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace drovik::win32 {

// The pixels a screen of `dpi` dots an inch shows a pixel of the game with: the whole part of its
// scale (96 dpi is 1), never more than lets the client area of the field and the window's frame
// fit in the work area, never below 1.
int32_t ZoomFor(int32_t dpi, int32_t workWidth, int32_t workHeight, int32_t frameWidth,
                int32_t frameHeight);

// A length of the window's frame, which Windows draws at `dpi` and not by whole blocks, in the
// pixels it has at 96 dpi, rounded: what the caption and the menu bar stand for in the rules
// whatever the scale, so that the lane keeps its row of the field at 125 % as at 100 %.
int32_t FrameAtPlainScale(int32_t deviceLength, int32_t dpi);

struct GamePoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const GamePoint&, const GamePoint&) = default;
};

class Zoom {
 public:
  Zoom() = default;
  // `deviceLeft`, `deviceTop`: the client area's top-left pixel on the screen, in device pixels.
  Zoom(int32_t k, int32_t deviceLeft, int32_t deviceTop);

  int32_t k() const { return k_; }
  // The client area's top-left pixel in the game's pixels of the screen.
  GamePoint gameOrigin() const { return {FloorDiv(deviceLeft_), FloorDiv(deviceTop_)}; }

  // A device position on the screen, in the game's pixels of the screen.
  GamePoint ScreenToGame(int32_t deviceX, int32_t deviceY) const;
  // A device position in the client area, in the game's client pixels.
  GamePoint ClientToGame(int32_t deviceX, int32_t deviceY) const {
    return {FloorDiv(deviceX), FloorDiv(deviceY)};
  }
  // The device rectangle (inclusive edges) that holds the pointer on the game rectangle `game`
  // (game pixels of the screen, inclusive edges): its columns span every device column of their
  // blocks, its rows each stand on the middle device row of their block, so that a one-row lane
  // holds the pointer on one device row and the pointer divided by k is always inside `game`.
  Rect32 GameToScreen(const Rect32& game) const;
  // A game length in device pixels.
  int32_t ToDevice(int32_t gameLength) const { return gameLength * k_; }
  // A device length in game pixels, rounded down.
  int32_t ToGame(int32_t deviceLength) const { return FloorDiv(deviceLength); }

 private:
  int32_t FloorDiv(int32_t v) const { return v >= 0 ? v / k_ : -((-v + k_ - 1) / k_); }

  int32_t k_ = 1;
  int32_t deviceLeft_ = 0;
  int32_t deviceTop_ = 0;
};

}  // namespace drovik::win32
