// What the window shows of a Surface: the same pixels with their alpha byte set to 0xFF, each
// one repeated as a zoom x zoom block. The game's colours are 0x00RRGGBB; X11 ignores that byte,
// but a backing store with an alpha channel (a Wayland surface's) copies it and shows every pixel
// see-through. Zoomed here, the image reaches the window one device pixel for one, where no
// painter's scaling can land a block edge between two device pixels.
#pragma once

#include <QImage>

#include "platform/surface.h"

namespace drovik::qt {

class OpaqueFrame {
 public:
  explicit OpaqueFrame(const Surface& surface);
  // Copies the surface's pixels as they are now, zoomed; the game's own values are left
  // untouched.
  const QImage& Update(int zoom = 1);

 private:
  const Surface& surface_;
  QImage image_;
};

}  // namespace drovik::qt
