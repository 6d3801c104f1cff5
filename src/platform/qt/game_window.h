// The Qt widget of the game's window: a fixed-size main window with the four commands directly on
// its menu bar and the playfield under it. It only reports what happens to it; the event queue
// decides when the game hears of it.
#pragma once

#include <QImage>
#include <QMainWindow>

#include <array>
#include <functional>

#include "platform/events.h"
#include "platform/qt/opaque_frame.h"
#include "platform/qt/x11_close_requests.h"
#include "platform/surface.h"

class QAction;

namespace drovik::qt {

using EventSink = std::function<void(const WindowEvent&)>;

// Qt's key code as the Windows virtual-key code the game's KeyDown expects; 0 for keys it has
// no name for.
int16_t WindowsKeyCode(int qtKey);
// Qt's keyboard modifiers as KeyDown's shift state: 1 Shift, 2 Ctrl, 4 Alt.
int16_t ShiftState(Qt::KeyboardModifiers modifiers);

// Shows a Surface's pixels zoomed by a whole number, each one a square block of device pixels,
// never smoothed, with black around it where a fractional device pixel ratio leaves room over.
// Pointer positions reach the game as the surface pixel whose block is under the pointer.
class FieldView : public QWidget {
 public:
  FieldView(const Surface& surface, EventSink sink, QWidget* parent);
  // Paints now, outside any paint request of the window system.
  void Present();
  // Device pixels a side of each surface pixel.
  int zoom() const { return zoom_; }
  // The zoomed image's top-left device pixel in the top-level window's own device pixels.
  QPoint ImageOrigin() const;
  // Chooses the zoom for the screen the window stands on now and sizes the view for it; gives
  // whether anything changed.
  bool FitScreen();
  // Reports a move to where the pointer stands now, as if it had just moved there.
  void ReportPointer();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  PointerMoved MoveTo(QPointF local, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers) const;

  OpaqueFrame frame_;
  EventSink sink_;
  int zoom_ = 1;
  qreal ratio_ = 1;
  bool painted_ = false;
  bool presenting_ = false;
};

class GameWindow : public QMainWindow {
 public:
  GameWindow(const Surface& visible, EventSink sink);
  FieldView& field() { return *field_; }
  QAction& action(MenuCommand command) { return *actions_[static_cast<size_t>(command)]; }
  // Highlights the first menu item and hands the keyboard to the menu bar.
  void EnterMenuBar();
  // Called whenever the window becomes viewable on the screen or stops being so (minimised,
  // on another desktop, unmapped), with whether it now is.
  void OnExposure(std::function<void(bool exposed)> handler) { exposure_ = std::move(handler); }
  bool exposed() const { return exposed_; }
  // Called whenever the window gains the keyboard or loses it to another window.
  void OnActivation(std::function<void(bool active)> handler) { activation_ = std::move(handler); }
  // Called whenever the window's client area may have moved on the screen in device pixels:
  // the window moved, went to another screen, or the zoom changed.
  void OnPlaced(std::function<void()> handler) { placed_ = std::move(handler); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Closing from the frame on a window system that X11CloseRequests does not hear first.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  EventSink sink_;
  X11CloseRequests closeRequests_;
  FieldView* field_;
  std::array<QAction*, kMenuBar.size()> actions_{};
  bool menuByF10_ = false;
  std::function<void(bool)> exposure_;
  std::function<void(bool)> activation_;
  std::function<void()> placed_;
  bool watchingExposure_ = false;
  bool exposed_ = false;
};

}  // namespace drovik::qt
