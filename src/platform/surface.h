// A pixel buffer the game draws on directly: one 32-bit 0x00RRGGBB value a pixel, black is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drovik {

using Colour = uint32_t;

struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // in pixels
  uint32_t* pixels = nullptr;
  void* native = nullptr;  // a backend's own handle for the same memory, if it has one

  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * stride + x]; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
  const uint32_t* Address(int32_t x, int32_t y) const {
    return pixels + static_cast<size_t>(y) * stride + x;
  }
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
// read whole first. Clipped to both surfaces.
void SoftwareBitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                    const Surface& src, int32_t srcX, int32_t srcY, uint32_t rop);

}  // namespace drovik
