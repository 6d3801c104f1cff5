#include "platform/win32/dib_surface.h"

#include <stdexcept>

namespace drovik::win32 {

DibSurface::DibSurface(int32_t width, int32_t height) {
  // 32 bits, BI_RGB, top-down: each pixel is the DWORD 0x00RRGGBB (bytes B, G, R, unused) and
  // row 0 comes first, exactly the layout of Surface.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  dc_ = CreateCompatibleDC(nullptr);
  if (bitmap_ == nullptr || dc_ == nullptr || bits == nullptr) {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
    throw std::runtime_error("cannot create the playfield bitmap");
  }
  previous_ = SelectObject(dc_, bitmap_);
  surface_.width = width;
  surface_.height = height;
  surface_.stride = width;
  surface_.pixels = static_cast<uint32_t*>(bits);
  surface_.native = dc_;
  surface_.Fill(0);
}

DibSurface::~DibSurface() {
  SelectObject(dc_, previous_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

}  // namespace drovik::win32
