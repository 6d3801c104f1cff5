// The cost of showing the field zoomed by a whole number, as on a scaled screen: the opaque copy
// that repeats each pixel as a k x k block, and the whole present of the field's view into a
// device-sized backing store, each beside a floor that zooms the same image the same way with a
// plain nearest-neighbour loop (and, for the present, puts it with the same one-for-one draw).
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>

#include "platform/platform.h"
#include "platform/qt/game_window.h"
#include "platform/qt/opaque_frame.h"

namespace drovik {
namespace {

// A field with something in every row, as a run has.
class BusyField {
 public:
  BusyField() : owned_(kFieldWidth, kFieldHeight) {
    Surface& s = owned_.surface();
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) s.At(x, y) = (x * 7 + y * 13) % 5 == 0 ? 0xFF00FF : 0;
  }
  const Surface& surface() { return owned_.surface(); }

 private:
  OwnedSurface owned_;
};

// The floor: each device pixel read from the field pixel under it.
void ZoomFloor(const Surface& from, QImage& to, int zoom) {
  const int width = to.width();
  const int height = to.height();
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = from.Address(0, y / zoom);
    auto* out = reinterpret_cast<uint32_t*>(to.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = row[x / zoom] | 0xFF000000u;
  }
}

void BM_ZoomOpaqueFrame(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  BusyField field;
  qt::OpaqueFrame frame(field.surface());
  for (auto _ : state) benchmark::DoNotOptimize(frame.Update(zoom).constBits());
}
BENCHMARK(BM_ZoomOpaqueFrame)->Arg(1)->Arg(2)->Arg(3);

void BM_ZoomFloor(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  BusyField field;
  QImage image(kFieldWidth * zoom, kFieldHeight * zoom, QImage::Format_RGB32);
  for (auto _ : state) {
    ZoomFloor(field.surface(), image, zoom);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ZoomFloor)->Arg(1)->Arg(2)->Arg(3);

// A backing store of the view's device size at ratio k, where the view's zoom is k.
QImage Store(int zoom) {
  QImage store(kFieldWidth * zoom, kFieldHeight * zoom, QImage::Format_RGB32);
  store.setDevicePixelRatio(zoom);
  return store;
}

void BM_PresentFieldView(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  BusyField field;
  qt::FieldView view(
      field.surface(), [](const WindowEvent&) {}, nullptr);
  QImage store = Store(zoom);
  for (auto _ : state) {
    view.render(&store);
    benchmark::DoNotOptimize(store.constBits());
  }
}
BENCHMARK(BM_PresentFieldView)->Arg(1)->Arg(2)->Arg(3);

void BM_PresentFloor(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  BusyField field;
  QImage image(kFieldWidth * zoom, kFieldHeight * zoom, QImage::Format_RGB32);
  QImage store = Store(zoom);
  for (auto _ : state) {
    ZoomFloor(field.surface(), image, zoom);
    QPainter painter(&store);
    painter.resetTransform();
    painter.setWorldTransform(QTransform::fromScale(1.0 / zoom, 1.0 / zoom));
    painter.drawImage(0, 0, image);
    painter.end();
    benchmark::DoNotOptimize(store.constBits());
  }
}
BENCHMARK(BM_PresentFloor)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
}  // namespace drovik

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
