#include "platform/qt/window_icon.h"

#include <QPainter>

namespace drovik::qt {

// Drawn on a 32-pixel grid in colours of the 16-colour palette only, then at every size with
// the grid scaled, so the small sizes stay sharp instead of being shrunk from a large picture.
QImage DrawWindowIcon(int size) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  const qreal unit = size / 32.0;
  painter.scale(unit, unit);
  painter.setRenderHint(QPainter::Antialiasing, size > 32);
  const QColor lightBlue(0, 0, 255), white(255, 255, 255), lightGreen(0, 255, 0);
  struct Disc {
    qreal x, y, r;
  };
  constexpr Disc kDiscs[] = {{8, 7, 4.5}, {22, 5, 3.5}, {16, 15, 4}, {26, 17, 3}};
  painter.setPen(QPen(lightBlue, 1));
  painter.setBrush(white);
  for (const Disc& d : kDiscs) painter.drawEllipse(QPointF(d.x, d.y), d.r, d.r);
  // The player's mark, a ring just below the lane.
  painter.setPen(QPen(lightGreen, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(11, 26), 3.5, 3.5);
  return image;
}

QIcon MakeWindowIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addPixmap(QPixmap::fromImage(DrawWindowIcon(size)));
  return icon;
}

}  // namespace drovik::qt
