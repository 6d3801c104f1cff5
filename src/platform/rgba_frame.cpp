#include "platform/rgba_frame.h"

#include <algorithm>
#include <cstring>

namespace drovik {
namespace {

uint32_t ToRgba(uint32_t pixel) {
  // 0x00RRGGBB to the bytes R, G, B, 255 in memory order on a little-endian machine (which
  // WebAssembly is).
  return 0xFF000000u | ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

// Two pixels at a time: the compiler for the browser does not combine them on its own.
void ConvertRow(const uint32_t* in, uint32_t* out, int32_t width) {
  int32_t x = 0;
  for (; x + 2 <= width; x += 2) {
    uint64_t two;
    std::memcpy(&two, in + x, sizeof two);
    const uint64_t rgba = 0xFF000000FF000000ull | ((two >> 16) & 0x000000FF000000FFull) |
                          (two & 0x0000FF000000FF00ull) | ((two & 0x000000FF000000FFull) << 16);
    std::memcpy(out + x, &rgba, sizeof rgba);
  }
  if (x < width) out[x] = ToRgba(in[x]);
}

}  // namespace

RgbaFrame::~RgbaFrame() {
  // The surface may outlive the frame: it must not write to flags that are gone.
  if (followed_ != nullptr && followed_->changedRows == changed_.data())
    followed_->changedRows = nullptr;
}

int32_t RgbaFrame::Update(Surface& s) {
  if (&s != followed_ || s.changedRows != changed_.data() || s.width != width_ ||
      s.height != height_) {
    if (followed_ != nullptr && followed_->changedRows == changed_.data())
      followed_->changedRows = nullptr;
    followed_ = &s;
    width_ = s.width;
    height_ = s.height;
    changed_.assign(static_cast<size_t>(height_), 1);
    rgba_.assign(static_cast<size_t>(width_) * height_, 0);
    s.changedRows = changed_.data();
  }
  int32_t converted = 0;
  for (int32_t row = 0; row < height_; ++row) {
    if (changed_[row] == 0) continue;
    changed_[row] = 0;
    // Memory row `row`, whichever picture row it shows.
    ConvertRow(s.pixels + static_cast<size_t>(row) * s.stride,
               rgba_.data() + static_cast<size_t>(row) * width_, width_);
    ++converted;
  }
  const std::array<StoredRows, 3> stored = s.StoredRuns();
  for (size_t i = 0; i < runs_.size(); ++i) {
    runs_[i] =
        Run{stored[i].top, stored[i].rows > 0 ? s.MemoryRow(stored[i].top) : 0, stored[i].rows};
  }
  return converted;
}

}  // namespace drovik
