#include "platform/qt/game_window.h"

#include <qpa/qplatformwindow.h>
#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "platform/qt/field_zoom.h"
#include "platform/qt/window_icon.h"

namespace drovik::qt {

namespace {

struct KeyName {
  int qtKey;
  int16_t windowsKey;
};
constexpr KeyName kKeys[] = {
    {Qt::Key_Escape, 27},   {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},  {Qt::Key_Space, 32},
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Shift, 16},  {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},      {Qt::Key_Left, 37},   {Qt::Key_Up, 38},     {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},     {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
};

int16_t MouseButtons(Qt::MouseButtons buttons) {
  return static_cast<int16_t>((buttons & Qt::LeftButton ? 1 : 0) |
                              (buttons & Qt::RightButton ? 2 : 0) |
                              (buttons & Qt::MiddleButton ? 4 : 0));
}

}  // namespace

int16_t WindowsKeyCode(int qtKey) {
  // Letters and digits carry the same codes in both systems.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return static_cast<int16_t>(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return static_cast<int16_t>(112 + (qtKey - Qt::Key_F1));
  for (const KeyName& k : kKeys)
    if (k.qtKey == qtKey) return k.windowsKey;
  return 0;
}

int16_t ShiftState(Qt::KeyboardModifiers modifiers) {
  return static_cast<int16_t>((modifiers & Qt::ShiftModifier ? 1 : 0) |
                              (modifiers & Qt::ControlModifier ? 2 : 0) |
                              (modifiers & Qt::AltModifier ? 4 : 0));
}

FieldView::FieldView(const Surface& surface, EventSink sink, QWidget* parent)
    : QWidget(parent), frame_(surface), sink_(std::move(sink)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FitScreen();
}

bool FieldView::FitScreen() {
  const qreal ratio = devicePixelRatioF();
  const QRect room = screen()->availableGeometry();
  const int zoom = ZoomFor(ratio, static_cast<int>(room.width() * ratio),
                           static_cast<int>(room.height() * ratio));
  const QSize size(ViewExtent(kFieldWidth, zoom, ratio), ViewExtent(kFieldHeight, zoom, ratio));
  if (zoom == zoom_ && ratio == ratio_ && size == this->size()) return false;
  zoom_ = zoom;
  ratio_ = ratio;
  setFixedSize(size);
  return true;
}

QPoint FieldView::ImageOrigin() const {
  const QPointF at = QPointF(mapTo(window(), QPoint(0, 0))) * ratio_;
  return {ImageStart(at.x(), width() * ratio_, kFieldWidth * zoom_),
          ImageStart(at.y(), height() * ratio_, kFieldHeight * zoom_)};
}

void FieldView::Present() {
  presenting_ = true;
  repaint();
  presenting_ = false;
}

bool FieldView::event(QEvent* event) {
  // The window went to another screen, whose ratio or size may call for another zoom.
  if (event->type() == QEvent::ScreenChangeInternal) FitScreen();
  return QWidget::event(event);
}

void FieldView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted in the paint device's own pixels: under a fractional ratio the view's edge falls
  // between two of them, and the image must start on a whole one for every block to be whole.
  const QTransform toDevice = painter.deviceTransform();
  const qreal ratio = toDevice.m11();
  const QPointF at = toDevice.map(QPointF(0, 0));
  painter.setWorldTransform(
      QTransform(1 / ratio, 0, 0, 1 / ratio, -at.x() / ratio, -at.y() / ratio));
  const QRectF view(at, QSizeF(width() * ratio, height() * ratio));
  // The largest whole zoom the view holds: the chosen one on the window's own screen, and
  // the same rule when the view is drawn elsewhere at another ratio (a grab, a render).
  const int zoom =
      std::max(1, static_cast<int>(std::floor(
                      std::min(view.width() / kFieldWidth, view.height() / kFieldHeight) + 1e-6)));
  const QImage& image = frame_.Update(zoom);
  const QPoint origin(ImageStart(at.x(), view.width(), image.width()),
                      ImageStart(at.y(), view.height(), image.height()));
  painter.fillRect(view.toAlignedRect(), Qt::black);
  painter.drawImage(origin, image);
  // The game hears of the window system's paints, not of its own presenting.
  if (!painted_ || !presenting_) sink_(Painted{});
  painted_ = true;
}

void FieldView::mouseMoveEvent(QMouseEvent* event) {
  sink_(MoveTo(event->position(), event->buttons(), event->modifiers()));
}

void FieldView::ReportPointer() {
  sink_(MoveTo(mapFromGlobal(QCursor::pos()).toPointF(), Qt::NoButton,
               QGuiApplication::keyboardModifiers()));
}

PointerMoved FieldView::MoveTo(QPointF local, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers modifiers) const {
  const QPointF at = (QPointF(mapTo(window(), QPoint(0, 0))) + local) * ratio_;
  const QPoint image = ImageOrigin();
  return PointerMoved{MouseButtons(buttons), ShiftState(modifiers),
                      static_cast<float>(FieldPixelAt(at.x(), image.x(), zoom_)),
                      static_cast<float>(FieldPixelAt(at.y(), image.y(), zoom_))};
}

GameWindow::GameWindow(const Surface& visible, EventSink sink)
    : sink_(std::move(sink)), closeRequests_(*this, [this] { sink_(CloseAsked{}); }) {
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setWindowIcon(MakeWindowIcon());
  // A fixed single border: no maximize button and no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  QMenuBar* bar = menuBar();
  // A desktop's global menu would take the bar out of the window and change the window's
  // height, which the lane is measured from.
  bar->setNativeMenuBar(false);
  for (const MenuEntry& entry : kMenuBar) {
    // An '&' would make the next letter an access key; the items have none.
    QAction* action = bar->addAction(QString::fromUtf8(entry.caption).replace('&', "&&"));
    const MenuCommand command = entry.command;
    QObject::connect(action, &QAction::triggered, this,
                     [this, command] { sink_(MenuChosen{command}); });
    actions_[static_cast<size_t>(command)] = action;
  }
  bar->installEventFilter(this);

  field_ = new FieldView(visible, sink_, this);
  setCentralWidget(field_);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Lay out now: the game measures the window before it is first shown.
  layout()->activate();
  field_->setFocus();
}

void GameWindow::EnterMenuBar() {
  menuBar()->setActiveAction(actions_[0]);
  menuBar()->setFocus(Qt::MenuBarFocusReason);
  menuByF10_ = true;
}

void GameWindow::showEvent(QShowEvent* event) {
  // The native window exists from the first show on; only it hears of being mapped and unmapped.
  if (!watchingExposure_ && windowHandle() != nullptr) {
    windowHandle()->installEventFilter(this);
    QObject::connect(windowHandle(), &QWindow::screenChanged, this, [this] {
      field_->FitScreen();
      // Qt's X11 plugin keeps the window's device size across screens of other ratios, which
      // makes it another logical size than its fixed one, and is not told so again.
      if (QPlatformWindow* native = windowHandle()->handle()) {
        const QSize device = (QSizeF(minimumSize()) * devicePixelRatioF()).toSize();
        if (native->geometry().size() != device)
          native->setGeometry(QRect(native->geometry().topLeft(), device));
      }
      if (placed_) placed_();
    });
    watchingExposure_ = true;
  }
  QMainWindow::showEvent(event);
}

void GameWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && activation_) activation_(isActiveWindow());
}

void GameWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (placed_) placed_();
}

bool GameWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle()) {
    // Expose events also come for every uncovered part; only a change of state is news.
    if (event->type() == QEvent::Expose && windowHandle()->isExposed() != exposed_) {
      exposed_ = !exposed_;
      if (exposure_) exposure_(exposed_);
    }
    return QMainWindow::eventFilter(watched, event);
  }
  // Qt's own keyboard mode of the bar (entered with Alt) hands the keyboard back by itself. After
  // F10 the bar merely holds the focus, so leaving it is done here, or Escape would never again
  // reach the game.
  if (watched == menuBar() && !menuByF10_ && event->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
    // Qt's keyboard mode makes the first item current but, in the Fusion style, draws no
    // highlight until the item is "open"; an item without a menu opens nothing, so this only
    // shows the highlight that F10 shows.
    if (QAction* current = menuBar()->activeAction()) menuBar()->setActiveAction(current);
  }
  if (watched != menuBar() || !menuByF10_) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::FocusOut) menuByF10_ = false;
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool choose = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  if (!choose && key != Qt::Key_Escape) return QMainWindow::eventFilter(watched, event);
  QAction* chosen = choose ? menuBar()->activeAction() : nullptr;
  menuByF10_ = false;
  menuBar()->setActiveAction(nullptr);
  field_->setFocus(Qt::OtherFocusReason);
  if (chosen != nullptr && chosen->isEnabled()) chosen->trigger();
  return true;
}

void GameWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
    EnterMenuBar();
    return;
  }
  sink_(KeyPressed{WindowsKeyCode(event->key()), ShiftState(event->modifiers())});
}

void GameWindow::closeEvent(QCloseEvent* event) {
  // The game decides what closing means, and it may only hear of it from the event pump.
  event->ignore();
  sink_(CloseAsked{});
}

}  // namespace drovik::qt
