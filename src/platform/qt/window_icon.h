// The window's icon, drawn in code: a playfield with falling discs over the player's mark. The
// desktop's menus show the same picture, rendered to PNG files at build time.
#pragma once

#include <QIcon>
#include <QImage>

namespace drovik::qt {

// The picture at `size` × `size` pixels.
QImage DrawWindowIcon(int size);
QIcon MakeWindowIcon();

}  // namespace drovik::qt
