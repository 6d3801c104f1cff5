// A surface's picture as a browser's canvas takes it: four bytes a pixel, red, green, blue and an
// opaque alpha. A step of play turns the surface's ring and draws on a few rows, so the frame keeps
// its rows in the surface's memory order and converts only the rows the surface flags as written
// since the last update; whoever puts it on the screen places it run by run (runs()).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/surface.h"

namespace drovik {

class RgbaFrame {
 public:
  // Picture rows [top, top + rows) are frame rows [frameRow, frameRow + rows).
  struct Run {
    int32_t top = 0;
    int32_t frameRow = 0;
    int32_t rows = 0;
  };

  RgbaFrame() = default;
  RgbaFrame(const RgbaFrame&) = delete;
  RgbaFrame& operator=(const RgbaFrame&) = delete;
  ~RgbaFrame();

  // Brings the frame up to date with `s`, whose row flags it takes over (Surface::changedRows):
  // the first update of a surface converts every row. Returns how many rows it converted.
  int32_t Update(Surface& s);

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(rgba_.data()); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // At most three runs, top to bottom; a run of no rows places nothing.
  const std::array<Run, 3>& runs() const { return runs_; }

 private:
  Surface* followed_ = nullptr;  // whose rows raise changed_
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> changed_;  // the surface's flags, one a memory row
  std::vector<uint32_t> rgba_;    // the surface's rows in memory order, for the canvas
  std::array<Run, 3> runs_{};
};

}  // namespace drovik
