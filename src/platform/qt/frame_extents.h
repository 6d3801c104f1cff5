// The frame a window manager will draw around a window that is not shown yet, on X11. The game
// places its window by the framed size, which the window manager otherwise tells only once the
// window is on the screen.
#pragma once

#include <QMargins>

#include <optional>

namespace drovik::qt {

// Asks the window manager (_NET_REQUEST_FRAME_EXTENTS) what it draws around an ordinary window
// and waits briefly for its answer. Nothing where there is no X11, no window manager that offers
// the request, or no answer in time.
std::optional<QMargins> RequestFrameExtents();

}  // namespace drovik::qt
