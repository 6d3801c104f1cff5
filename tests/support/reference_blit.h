// The blit the way its definition reads, with nothing clever: every source pixel inside its
// surface read first, row by row into a buffer, then written wherever it lands inside the
// destination, rows in order. The tests hold the game's own blit and the surface's ring of rows
// to exactly this.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace drovik::test {

void ReferenceBitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                     const Surface& src, int32_t srcX, int32_t srcY, uint32_t rop);

}  // namespace drovik::test
