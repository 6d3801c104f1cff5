// Build-time tool: renders the window icon to PNG files for the desktop's icon theme, so that the
// menus show the very picture the window carries.
//
//   drovik_render_icons SIZE FILE [SIZE FILE]...
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "platform/qt/window_icon.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fputs("usage: drovik_render_icons SIZE FILE [SIZE FILE]...\n", stderr);
    return 64;
  }
  for (int i = 1; i < argc; i += 2) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) {
      std::fprintf(stderr, "drovik_render_icons: bad size '%s'\n", argv[i]);
      return 64;
    }
    if (!drovik::qt::DrawWindowIcon(static_cast<int>(size))
             .save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
      std::fprintf(stderr, "drovik_render_icons: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
