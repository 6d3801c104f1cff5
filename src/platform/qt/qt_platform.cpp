#include "platform/qt/qt_platform.h"

#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

#include "platform/qt/field_zoom.h"
#include "platform/qt/frame_extents.h"

namespace drovik::qt {

namespace {

constexpr int kFrameMs = 16;
// A pump that is not followed by a wait presents only when nothing has been shown for this long:
// a play step draws in many pumps and is shown once, when the loop next waits, in the same
// wake-up; only a loop starved of waits (a machine too slow for the step rate) needs this.
constexpr int kOverdueMs = 3 * kFrameMs;
constexpr qint64 kToolkitPollNs = 1'000'000;
constexpr int kGrabPatienceMs = 500;
constexpr int kGrabRetryMs = 250;
// How long a Wayland compositor has to confine the pointer to the lane before the game asks for it
// to be held inside the window instead: a busy machine can take a few hundred milliseconds to
// answer, and sway, which grants the lane, must keep it then.
constexpr int kWaylandLanePatienceMs = 1000;

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The game separates lines with a carriage return alone.
QString Lines(std::string_view utf8) {
  return ToQString(utf8).replace(QChar('\r'), QChar('\n'));
}

// The surface's memory as an image its painter can draw on: rows in order first.
QImage Wrap(Surface& surface) {
  surface.Unroll();
  return QImage(reinterpret_cast<uchar*>(surface.pixels), surface.width, surface.height,
                static_cast<qsizetype>(surface.stride) * 4, QImage::Format_RGB32);
}

QFont ListFont() {
  // IPAGothic draws Latin letters exactly half as wide as Japanese ones, so the list's Japanese
  // header stands over its columns too.
  QFont font(QStringLiteral("IPAGothic"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

}  // namespace

void QtPlatform::PrepareApplication() {
  // A screen's own scale (Xft.dpi, a Wayland output's) rounded to a whole one keeps the menu bar
  // and the boxes sharp. The scale factors from the environment are not rounded by Qt, so the
  // field is zoomed by a whole number itself, whatever the ratio (FieldView).
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

QtPlatform::QtPlatform()
    : visible_(kFieldWidth, kFieldHeight),
      persistent_(kFieldWidth, kFieldHeight),
      font_(QStringLiteral("Arial")) {
  // One look everywhere: the menu bar's height and keyboard use do not vary with the desktop.
  QApplication::setStyle(QStringLiteral("Fusion"));
  window_ = std::make_unique<GameWindow>(visible_.surface(),
                                         [this](const WindowEvent& event) { Post(event); });
  font_.setPixelSize(15);  // 11.25 points at 96 dots an inch
  font_.setBold(true);
  // Only whole glyph pixels: the playfield's hit test sees every non-black pixel.
  font_.setStyleStrategy(QFont::NoAntialias);
  // On the primary screen, as a new window is shown: until it is, Qt takes the screen under its
  // position, which is the top-left one.
  QScreen* primary = QGuiApplication::primaryScreen();
  window_->setScreen(primary);
  window_->move(primary->geometry().topLeft());
  window_->field().FitScreen();
  window_->OnExposure([this](bool exposed) { Exposed(exposed); });
  window_->OnActivation([this](bool active) { Activated(active); });
  // The hold is in the field's pixels; a new place or zoom puts it on other device pixels.
  window_->OnPlaced([this] {
    if (clip_ && window_->exposed()) Confine(0);
  });
  wakeUp_.setSingleShot(true);
  wakeUp_.setTimerType(Qt::PreciseTimer);
  sincePresent_.start();
  sinceGrabAttempt_.start();
}

QtPlatform::~QtPlatform() {
  ReleasePointer();
}

void QtPlatform::ReleasePointer() {
  FreePointer();
  displayCount_.ShowAgain();
  ApplyCursor();
}

void QtPlatform::FreePointer() {
  clip_.reset();
  queue_.FreePointer();
  pointer_.Release();
  waylandPointer_.Release();
}

// --- Windows calls ---

uint32_t QtPlatform::GetTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void QtPlatform::BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                        Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) {
  SoftwareBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  if (&dst == &visible_.surface()) dirty_ = true;
}

void QtPlatform::ClipCursor(const Rect32& rect) {
  const Placement place = Place();
  // The screen in whole blocks, as Geometry gives it.
  if (CoversScreen(rect, place.screenSize.width() / place.zoom,
                   place.screenSize.height() / place.zoom)) {
    FreePointer();
    return;
  }
  // Kept relative to the field: the hold follows the window to wherever it goes.
  clip_ = Rect32{rect.left - place.client.x(), rect.top - place.client.y(),
                 rect.right - place.client.x(), rect.bottom - place.client.y()};
  queue_.HoldPointerIn(rect, place.client.x(), place.client.y());
  waylandWholeWindow_ = false;
  Confine(kGrabPatienceMs);
  // Elsewhere the hold puts the pointer on the lane, and the window hears of that move. Nothing
  // on Wayland can move the pointer, so the game hears of one to where it stands, which it holds
  // to the lane: else it would go on with the last run's position until the pointer reaches
  // the field, which may be seconds later.
  if (waylandPointer_.available()) window_->field().ReportPointer();
}

void QtPlatform::Confine(int patienceMs) {
  if (!clip_) return;
  const Placement place = Place();
  const int k = place.zoom;
  // Whole blocks wide; a lane of one field row is held on one device row of its blocks, the
  // middle one, so that the pointer's device row divided by the zoom is the lane's row.
  const int top = place.image.y() + clip_->top * k;
  const QRect area(
      QPoint(place.image.x() + clip_->left * k, clip_->top == clip_->bottom ? top + k / 2 : top),
      QPoint(place.image.x() + (clip_->right + 1) * k - 1,
             clip_->top == clip_->bottom ? top + k / 2
                                         : place.image.y() + (clip_->bottom + 1) * k - 1));
  if (waylandPointer_.available()) {
    const QWindow* handle = window_->windowHandle();
    // A few pixels in from every edge: there a frame Qt draws itself takes the pointer for a
    // resize, shows its own cursor and keeps the moves from the game.
    constexpr int kEdge = 3;
    const QRect whole = handle != nullptr && handle->handle() != nullptr
                            ? QRect(QPoint(0, 0), handle->handle()->geometry().size())
                                  .adjusted(kEdge, kEdge, -kEdge, -kEdge)
                            : QRect();
    waylandPointer_.Confine(window_->windowHandle(),
                            waylandWholeWindow_ ? whole : area.translated(-place.window));
    sinceGrabAttempt_.restart();
    return;
  }
  if (!pointer_.available() || yielded_) return;
  pointer_.Confine(area, window_->winId(), cursorHidden_, patienceMs);
  sinceGrabAttempt_.restart();
}

void QtPlatform::Exposed(bool exposed) {
  if (!clip_ || !pointer_.available()) return;
  if (!exposed) {
    // The X server drops a grab whose window stops being viewable, and says nothing of it.
    pointer_.Release();
  } else if (!pointer_.confined()) {
    Confine(0);  // PumpEvents tries again while another client still holds the pointer
  }
}

void QtPlatform::Activated(bool active) {
  if (!pointer_.available()) return;
  // A grab outlives the focus: a player who raised another window over a run could not reach
  // it. Only a loss during a hold yields, so a window manager that never activates the window
  // still gets it held.
  if (!active) {
    if (!clip_) return;
    yielded_ = true;
    pointer_.Release();
    // Xwayland keeps the pointer inside a window that hides it (it takes the hidden cursor for
    // a game's relative motion), whoever has the keyboard.
    window_->unsetCursor();
  } else if (yielded_) {
    yielded_ = false;
    if (cursorHidden_) window_->setCursor(Qt::BlankCursor);
    // Taken again by PumpEvents a moment later: under mutter, a grab taken at once, inside the
    // click that activated the window, left the cursor shown and the game without its moves.
    sinceGrabAttempt_.restart();
  }
}

int32_t QtPlatform::ShowCursor(bool show) {
  const int32_t count = displayCount_.Change(show);
  ApplyCursor();
  return count;
}

void QtPlatform::ApplyCursor() {
  const bool hidden = displayCount_.hidden();
  if (hidden == cursorHidden_) return;
  cursorHidden_ = hidden;
  if (hidden) {
    window_->setCursor(Qt::BlankCursor);
  } else {
    window_->unsetCursor();
  }
  pointer_.SetHidden(hidden);
}

// --- the window ---

QMargins QtPlatform::FrameMargins() {
  const QWindow* handle = window_->windowHandle();
  if (window_->isVisible() && handle != nullptr && handle->handle() != nullptr)
    return handle->handle()->frameMargins();
  // Not framed yet: measured by the frame the window manager says it will draw, so that the
  // window is placed by the same outer edges that are measured once it is on the screen.
  if (!expectedFrame_) expectedFrame_ = RequestFrameExtents().value_or(QMargins());
  return *expectedFrame_;
}

QtPlatform::Placement QtPlatform::Place() {
  const QScreen* screen = window_->screen();
  const QRect native = screen->handle()->geometry();
  const QPoint logicalOrigin = screen->geometry().topLeft();
  const qreal ratio = window_->devicePixelRatioF();
  Placement p;
  p.zoom = window_->field().zoom();
  p.screenOrigin = native.topLeft();
  p.screenSize = native.size();
  const QWindow* handle = window_->windowHandle();
  if (handle != nullptr && handle->handle() != nullptr) {
    p.window = handle->handle()->geometry().topLeft();
  } else {
    // Qt's own rule for a window's native position on its screen.
    p.window =
        p.screenOrigin + (QPointF(window_->geometry().topLeft() - logicalOrigin) * ratio).toPoint();
  }
  p.image = p.window + window_->field().ImageOrigin();
  p.frameTop = p.window.y() - FrameMargins().top();
  p.client = QPoint(FloorDiv(p.image.x() - p.screenOrigin.x(), p.zoom),
                    FloorDiv(p.image.y() - p.screenOrigin.y(), p.zoom));
  return p;
}

WindowGeometry QtPlatform::Geometry() {
  const Placement place = Place();
  const int k = place.zoom;
  WindowGeometry g;
  g.clientLeft = place.client.x();
  g.clientTop = place.client.y();
  g.clientWidth = kFieldWidth;
  g.clientHeight = kFieldHeight;
  // Above the client stand the menu bar and whatever the window manager puts over it, in the
  // field's pixels as everything else: the device rows rounded to whole blocks.
  g.aboveClient = (place.image.y() - place.frameTop + k / 2) / k;
  g.screenWidth = place.screenSize.width() / k;
  g.screenHeight = place.screenSize.height() / k;
  const Qt::WindowStates state = window_->windowState();
  if (state & Qt::WindowMinimized) {
    g.state = WindowState::Minimized;
  } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    g.state = WindowState::Maximized;
  }
  return g;
}

void QtPlatform::MoveWindow(int32_t clientLeft, int32_t clientTop) {
  // Qt places the frame, in logical pixels on the window's screen: the image's device position
  // asked for, less what stands left of and above it.
  const Placement place = Place();
  const QMargins frame = FrameMargins();
  const QPoint outer = place.screenOrigin + QPoint(clientLeft, clientTop) * place.zoom -
                       (place.image - place.window) - QPoint(frame.left(), frame.top());
  const QPoint logicalOrigin = window_->screen()->geometry().topLeft();
  const qreal ratio = window_->devicePixelRatioF();
  window_->move(logicalOrigin + (QPointF(outer - place.screenOrigin) / ratio).toPoint());
}

void QtPlatform::ShowWindow() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtPlatform::SetMenuEnabled(MenuCommand command, bool enabled) {
  window_->action(command).setEnabled(enabled);
  queue_.SetMenuEnabled(command, enabled);
}

void QtPlatform::DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) {
  QImage image = Wrap(target);
  const QFontMetrics metrics(font_);
  {
    QPainter painter(&image);
    painter.setFont(font_);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QPoint(x, y + metrics.ascent()), ToQString(utf8));
  }
  // The painter writes opaque white, 0xFFFFFFFF; the game's colours have no alpha byte. Glyphs
  // of a fallback font may stand taller than the line, so a wider band is cleaned.
  const int32_t line = metrics.height();
  const int32_t top = std::max(y - line, 0);
  const int32_t bottom = std::min(y + 2 * line, target.height);
  for (int32_t row = top; row < bottom; ++row) {
    uint32_t* pixel = &target.At(0, row);
    for (int32_t col = 0; col < target.width; ++col) pixel[col] &= 0x00FFFFFF;
  }
  if (&target == &visible_.surface()) dirty_ = true;
}

int32_t QtPlatform::LineHeight() {
  return QFontMetrics(font_).height();
}

// --- events and waiting ---

void QtPlatform::PumpEvents() {
  // A play step pumps dozens of times within a millisecond; asking the toolkit every time costs
  // a poll of its connection each. What comes in meanwhile waits a millisecond at most.
  if (!sinceToolkit_.isValid() || sinceToolkit_.nsecsElapsed() >= kToolkitPollNs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceToolkit_.start();
    waylandPointer_.Update();
  }
  // The window system refused earlier; it may allow it now. Not while the window cannot be seen:
  // each try puts the pointer on the lane, and the player has gone elsewhere.
  if (clip_ && !pointer_.confined() && pointer_.available() && window_->exposed() && !yielded_ &&
      sinceGrabAttempt_.elapsed() >= kGrabRetryMs)
    Confine(0);
  WidenUnheldWaylandHold();
  queue_.RunPending();
  if (sincePresent_.elapsed() >= kOverdueMs) Present(false);
}

void QtPlatform::WidenUnheldWaylandHold() {
  // Nothing on Wayland can put the pointer on the lane, and a compositor may confine it only
  // once it stands there (mutter and KWin: only if it stood there when asked, so the lane is
  // asked for again whenever the pointer is seen on it), which a player crossing a one-pixel
  // row rarely does. Then the window is asked to hold it, hidden there, and the mark
  // is kept on the lane by the game all the same.
  if (!clip_ || !waylandPointer_.requested() ||
      sinceGrabAttempt_.elapsed() < kWaylandLanePatienceMs || waylandPointer_.Held())
    return;
  if (waylandWholeWindow_) {
    // Not even the window: the player is told the pointer may show outside it, as where a
    // compositor has no pointer constraints.
    if (!waylandUnheldSaid_) {
      waylandUnheldSaid_ = true;
      std::fputs(
          "drovik: the Wayland compositor did not confine the pointer to the window either, so "
          "it may leave the window; the mark is kept on the lane all the same\n",
          stderr);
    }
    return;
  }
  waylandWholeWindow_ = true;
  if (!waylandWholeWindowSaid_) {
    waylandWholeWindowSaid_ = true;
    std::fputs(
        "drovik: the Wayland compositor did not confine the pointer to the lane, so the window is "
        "asked to hold it instead; the mark is kept on the lane all the same\n",
        stderr);
  }
  Confine(0);
}

int QtPlatform::MsUntilNextFrame() const {
  return static_cast<int>(std::max<qint64>(kFrameMs - sincePresent_.elapsed(), 0));
}

void QtPlatform::Present(bool beforeWait) {
  if (!dirty_ || (!beforeWait && sincePresent_.elapsed() < kFrameMs)) return;
  dirty_ = false;
  window_->field().Present();
  sincePresent_.restart();
}

void QtPlatform::Block(int timeoutMs) {
  if (!queue_.empty() || timeoutMs == 0) return;
  if (timeoutMs > 0) wakeUp_.start(timeoutMs);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  wakeUp_.stop();
}

void QtPlatform::BlockUntil(std::chrono::steady_clock::time_point due) {
  using std::chrono::milliseconds;
  if (!deadline_.available()) {
    const auto left = std::chrono::ceil<milliseconds>(due - std::chrono::steady_clock::now());
    Block(static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX)));
    return;
  }
  if (!queue_.empty() || due <= std::chrono::steady_clock::now()) return;
  deadline_.Arm(due);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  deadline_.Disarm();
}

void QtPlatform::WaitForEvents(uint32_t timeoutMs) {
  // The caller counts the timeout in whole ticks: the wait ends when the tick count has gone on
  // by `timeoutMs`, however long presenting the last step takes first.
  using std::chrono::milliseconds;
  const auto due = std::chrono::floor<milliseconds>(std::chrono::steady_clock::now()) +
                   milliseconds(std::min<uint32_t>(timeoutMs, INT32_MAX));
  Present(false);
  // A change waiting for its frame cuts the sleep short, so that it is shown in time.
  const auto frameDue = std::chrono::steady_clock::now() + milliseconds(MsUntilNextFrame());
  BlockUntil(dirty_ ? std::min<std::chrono::steady_clock::time_point>(due, frameDue) : due);
  Present(false);
}

void QtPlatform::RunIdle() {
  for (;;) {
    Present(false);
    Block(dirty_ ? MsUntilNextFrame() : -1);
    PumpEvents();
  }
}

void QtPlatform::Post(const WindowEvent& event) {
  queue_.Post(event);
  // The game hears of a close only from its pumps, and a box holds it until the box is closed:
  // the box is closed as its own close button would close it (the name dialog then gives no
  // name), so that the game hears of the close as soon as the box returns.
  if (std::holds_alternative<CloseAsked>(event) && openBox_ != nullptr) openBox_->reject();
}

void QtPlatform::EndNow(int exitCode) {
  ReleasePointer();
  throw ProgramEnd{exitCode};
}

// --- services ---

void QtPlatform::MessageBox(std::string_view text, std::string_view title, BoxText layout) {
  Present(true);
  QMessageBox box(QMessageBox::NoIcon, ToQString(title), Lines(text), QMessageBox::Ok,
                  window_.get());
  box.setTextFormat(Qt::PlainText);
  if (layout == BoxText::Columns) {
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label->setFont(ListFont());
    }
  }
  RunBox(box);
}

std::string QtPlatform::InputBox(std::string_view prompt, std::string_view title) {
  Present(true);
  QInputDialog dialog(window_.get());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(ToQString(title));
  dialog.setLabelText(Lines(prompt));
  if (auto* label = dialog.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
  dialog.setTextValue(QString());
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancel"));
  if (RunBox(dialog) != QDialog::Accepted) return {};
  return dialog.textValue().toStdString();
}

int QtPlatform::RunBox(QDialog& box) {
  openBox_ = &box;
  const int result = box.exec();
  openBox_ = nullptr;
  return result;
}

void QtPlatform::Beep() {
  QApplication::beep();
}

std::string QtPlatform::LocalDateTimeText() {
  const QLocale locale = QLocale::system();
  const QDateTime now = QDateTime::currentDateTime();
  return (locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
          locale.toString(now.time(), QLocale::ShortFormat))
      .toStdString();
}

uint32_t QtPlatform::ClockSeed() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
}

void QtPlatform::CopyText(std::string_view utf8) {
  // On X11 the clipboard is served from this process: the text stays pasteable while the game
  // runs, as a result on the screen does.
  QGuiApplication::clipboard()->setText(ToQString(utf8));
}

}  // namespace drovik::qt
