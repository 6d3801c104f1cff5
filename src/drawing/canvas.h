// The playfield as the game draws on it: the window's client area with its persistent image, the
// drawing operations on both, and the text position that printing and plotting move.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace drovik {

inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;

class Canvas {
 public:
  explicit Canvas(Window& window) : window_(window) {}

  // The client size in whole pixels, taken once when the window loads and kept from then on.
  void CaptureFieldSize(int32_t widthPx, int32_t heightPx);
  int16_t fieldWidth() const { return fieldWidth_; }
  int16_t fieldHeight() const { return fieldHeight_; }

  // Coordinates are client pixels and may have fractions.
  // The pixel's colour, 0 for black, -1 outside the client area.
  int32_t ReadPixel(float x, float y) const;
  // Sets one pixel and moves the text position there.
  void PlotPoint(float x, float y, Colour colour);
  // A disc: a one-pixel rim in `rim`, filled white; the text position moves to its centre.
  void DrawCircle(float x, float y, float radius, Colour rim);
  // White text from the text position; "\r" starts a new line at the left edge. The text position
  // ends at the left edge one line below the last line.
  void PrintLine(std::string_view text);
  void PrintLine(int32_t number);
  // Black everywhere (the persistent image too while persistent drawing is on); text at (0, 0).
  void ClearSurface();
  // On: everything drawn is kept in the persistent image, which the window shows and repaints
  // itself from. Off: drawing goes to the visible client area only.
  void SetPersistent(bool on) { persistent_ = on; }
  bool persistent() const { return persistent_; }
  float textX() const { return textX_; }
  float textY() const { return textY_; }

  // The visible client area: the device context handed to BitBlt while persistent drawing is off.
  Surface& DeviceContext() { return window_.VisibleSurface(); }

  // The colour of index `index` of the standard 16-colour palette; the game uses 9 to 15.
  static Colour PaletteColor(int index);

 private:
  void Touched() { window_.Invalidate(); }

  Window& window_;
  int16_t fieldWidth_ = 0;
  int16_t fieldHeight_ = 0;
  bool persistent_ = false;
  float textX_ = 0;
  float textY_ = 0;
};

// Fractional client coordinates to pixels: nearest, an exact half to the even neighbour.
int32_t ToPixel(float coordinate);

}  // namespace drovik
