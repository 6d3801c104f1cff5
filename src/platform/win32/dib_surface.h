// A Surface whose pixels live in a DIB section selected into a memory device context, so that the
// game reads and writes the memory directly while GDI's text output and StretchBlt act on it too.
#pragma once

#include "platform/surface.h"
#include "platform/win32/windows_api.h"

namespace drovik::win32 {

class DibSurface {
 public:
  DibSurface(int32_t width, int32_t height);
  ~DibSurface();
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  Surface& surface() { return surface_; }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  Surface surface_;
};

// The device context of a surface handed to the backend, or null for a plain buffer.
inline HDC DcOf(const Surface& surface) {
  return static_cast<HDC>(surface.native);
}

}  // namespace drovik::win32
