// The floor for presenting a run: the least a program can do for what a play step at 21 passes
// shows. Every 36 ms it scrolls a 450 x 300 buffer of 32-bit pixels down by one row 21 times
// and paints it once into a bare widget; nothing else. bench/present_side_by_side runs it
// beside the game and compares the CPU and wake-ups of both.
// Usage: drovik_present_floor [seconds] [passes per step]     (defaults: 20 s, 21 passes)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 300;
constexpr int kStepMs = 36;

class FloorView : public QWidget {
 public:
  explicit FloorView(int passes) : passes_(passes), image_(kWidth, kHeight, QImage::Format_RGB32) {
    image_.fill(Qt::black);
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  void Step() {
    // One pass: every row moves down by one and the top row is cleared, as the game scrolls.
    const qsizetype stride = image_.bytesPerLine();
    for (int pass = 0; pass < passes_; ++pass) {
      uchar* bits = image_.bits();
      std::memmove(bits + stride, bits, static_cast<size_t>(stride) * (kHeight - 1));
      std::memset(bits, 0, static_cast<size_t>(stride));
      // Something to scroll: a dot that walks along the top row.
      reinterpret_cast<uint32_t*>(bits)[(step_ * 7 + pass) % kWidth] = 0xFFFFFFFFu;
    }
    ++step_;
    repaint();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
  }

 private:
  int passes_;
  int step_ = 0;
  QImage image_;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const int passes = argc > 2 ? std::atoi(argv[2]) : 21;
  QApplication app(argc, argv);
  FloorView view(passes);
  view.setWindowTitle(QStringLiteral("Presenting floor"));
  view.show();
  QTimer step;
  step.setTimerType(Qt::PreciseTimer);
  QObject::connect(&step, &QTimer::timeout, &view, &FloorView::Step);
  step.start(kStepMs);
  QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QApplication::quit);
  return QApplication::exec();
}
