// The window manager's requests to close the game's window (WM_DELETE_WINDOW), heard on X11
// before Qt sees them. Qt drops such a request while a modal box blocks the window, so a game
// with a box open would not close from its frame's button or its taskbar entry.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace drovik::qt {

class X11CloseRequests : public QAbstractNativeEventFilter {
 public:
  // Calls `closeAsked` for every request to close `window`, in place of Qt's close event. Off
  // X11 it does nothing, and the window's close event is the only path.
  X11CloseRequests(const QWidget& window, std::function<void()> closeAsked);
  ~X11CloseRequests() override;
  X11CloseRequests(const X11CloseRequests&) = delete;
  X11CloseRequests& operator=(const X11CloseRequests&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  const QWidget& window_;
  std::function<void()> closeAsked_;
  uint32_t protocols_ = 0;
  uint32_t deleteWindow_ = 0;
  bool installed_ = false;
};

}  // namespace drovik::qt
