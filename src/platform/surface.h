// A pixel buffer the game draws on directly: one 32-bit 0x00RRGGBB value a pixel, black is 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace drovik {

using Colour = uint32_t;

// Rows of a picture that lie one after another in memory, `stride` pixels apart, from its row
// `top` on.
struct StoredRows {
  int32_t top = 0;
  int32_t rows = 0;
};

// The picture's rows are not always stored in their order: the top `ringRows` rows form a ring,
// picture row y (y < ringRows) being memory row (y + ringStart) mod ringRows, so that moving them
// all down a row, as every scroll pass does, turns the ring instead of copying each pixel. The
// rows below the ring stay where they are. Read and write through Row, At and Address, a row at a
// time; code that hands the memory to something expecting rows in order (a toolkit's painter)
// calls Unroll first, and code that presents it copies row by row or run by run (StoredRuns).
struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // in pixels
  uint32_t* pixels = nullptr;
  void* native = nullptr;  // a backend's own handle for the same memory, if it has one
  int32_t ringRows = 0;    // 0: every row in place
  int32_t ringStart = 0;   // the memory row of picture row 0, while there is a ring
  // When set, a flag for each memory row, raised by every write through Row and At, by Fill and by
  // Unroll: a backend that keeps its own copy of the picture (the browser's canvas) brings only
  // those rows up to date. Code writing through `pixels` itself raises them with MarkAllChanged.
  uint8_t* changedRows = nullptr;

  // The memory row that holds picture row y.
  int32_t MemoryRow(int32_t y) const {
    if (y >= ringRows) return y;
    const int32_t row = y + ringStart;
    return row < ringRows ? row : row - ringRows;
  }
  uint32_t* Row(int32_t y) {
    const int32_t row = MemoryRow(y);
    if (changedRows != nullptr) changedRows[row] = 1;
    return pixels + static_cast<size_t>(row) * stride;
  }
  const uint32_t* Row(int32_t y) const {
    return pixels + static_cast<size_t>(MemoryRow(y)) * stride;
  }
  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t& At(int32_t x, int32_t y) { return Row(y)[x]; }
  uint32_t At(int32_t x, int32_t y) const { return Row(y)[x]; }
  // Valid to the end of row y only.
  const uint32_t* Address(int32_t x, int32_t y) const { return Row(y) + x; }
  // The picture as at most three runs of rows stored in order, top to bottom; unused ones are
  // empty.
  std::array<StoredRows, 3> StoredRuns() const;
  // Stores every row in its place again.
  void Unroll();
  void MarkAllChanged();
  // Every pixel `c`, the rows back in place.
  void Fill(Colour c);
};

// A surface that owns its memory, for backends without native bitmaps.
class OwnedSurface {
 public:
  OwnedSurface(int32_t width, int32_t height);
  Surface& surface() { return surface_; }

 private:
  std::vector<uint32_t> memory_;
  Surface surface_;
};

// GDI's BitBlt on our own buffers: SRCCOPY and every raster operation whose operation index
// (bits 16 to 23) is 0, which blackens the destination. Overlap behaves as if the source were
// read whole first. Clipped to both surfaces. Whole rows of a surface moved down within it from
// its top turn its ring (see Surface) rather than move.
void SoftwareBitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                    const Surface& src, int32_t srcX, int32_t srcY, uint32_t rop);

}  // namespace drovik
