// The window's events, from whatever window system the backend speaks to the game's handlers, and
// the menu bar that raises some of them. Written once, here, for every backend.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace drovik {

// The four commands on the menu bar, left to right.
enum class MenuCommand { Start, ScoreList, Exit, Version };

struct MenuEntry {
  MenuCommand command;
  const char* caption;
};
inline constexpr std::array<MenuEntry, 4> kMenuBar = {{
    {MenuCommand::Start, "Start"},
    {MenuCommand::ScoreList, "Score"},
    {MenuCommand::Exit, "Exit"},
    {MenuCommand::Version, "Ver."},
}};

// The caption of the window and the title of every box that is given none of its own.
inline constexpr const char* kAppTitle = "Drovik";

// The pointer moved over the client area: buttons 1 left, 2 right, 4 middle; shift state 1 Shift,
// 2 Ctrl, 4 Alt; position in client pixels.
struct PointerMoved {
  int16_t buttons = 0;
  int16_t shift = 0;
  float x = 0;
  float y = 0;
};
// The keys the game answers, by their Windows virtual-key codes: Escape ends the game, Ctrl+C
// copies a result on the screen.
inline constexpr int16_t kEscapeKey = 27;
inline constexpr int16_t kCopyKey = 'C';
inline constexpr int16_t kCtrlShift = 2;

// A key went down: its Windows virtual-key code and the shift state.
struct KeyPressed {
  int16_t keyCode = 0;
  int16_t shift = 0;
};
struct MenuChosen {
  MenuCommand command;
};
// The window system painted the window (the game's buffer already restored it).
struct Painted {};
// The player closed the window from its frame.
struct CloseAsked {};

using WindowEvent = std::variant<PointerMoved, KeyPressed, MenuChosen, Painted, CloseAsked>;

// std::visit with one lambda a kind: a new kind of event that is not handled fails to build.
template <class... Handlers>
struct Visit : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Visit(Handlers...) -> Visit<Handlers...>;

// What the window reports to the game. Handlers may run nested inside PumpEvents.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void Paint() = 0;
  virtual void MouseMove(int16_t button, int16_t shift, float x, float y) = 0;
  virtual void KeyDown(int16_t keyCode, int16_t shift) = 0;
  virtual void Click(MenuCommand command) = 0;
  // The same as Exit.
  virtual void Close() = 0;
};

}  // namespace drovik
