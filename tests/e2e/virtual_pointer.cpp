// A pointer for the end-to-end tests in a headless Wayland compositor, which has no input device
// of its own: the seat has a pointer only while this client keeps its virtual one. Reads one
// command a line from stdin and answers "ok" once the compositor has handled it:
//
//   move DX DY            relative motion, in logical pixels (also past the screen's edges)
//   to X Y WIDTH HEIGHT   to (X, Y) of a WIDTH x HEIGHT layout (the whole output)
//   press BUTTON          BUTTON is left, right or middle
//   release BUTTON
//
// Prints "ready" when the pointer exists; ends at the end of its input.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct ButtonName {
  std::string_view name;
  uint32_t code;  // Linux input event codes: BTN_LEFT, BTN_RIGHT, BTN_MIDDLE
};
constexpr ButtonName kButtons[] = {{"left", 0x110}, {"right", 0x111}, {"middle", 0x112}};

struct Globals {
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}

void Remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{Announce, Remove};

uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

bool ButtonCode(const std::string& name, uint32_t& code) {
  for (const ButtonName& button : kButtons) {
    if (button.name == name) {
      code = button.code;
      return true;
    }
  }
  return false;
}

// Sends one command's events; false when the line is not a command.
bool Send(zwlr_virtual_pointer_v1* pointer, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "move") {
    double dx = 0, dy = 0;
    if (!(words >> dx >> dy)) return false;
    zwlr_virtual_pointer_v1_motion(pointer, NowMs(), wl_fixed_from_double(dx),
                                   wl_fixed_from_double(dy));
  } else if (verb == "to") {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    if (!(words >> x >> y >> width >> height) || x >= width || y >= height) return false;
    zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), x, y, width, height);
  } else if (verb == "press" || verb == "release") {
    std::string name;
    uint32_t code = 0;
    if (!(words >> name) || !ButtonCode(name, code)) return false;
    zwlr_virtual_pointer_v1_button(
        pointer, NowMs(), code,
        verb == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  } else {
    return false;
  }
  zwlr_virtual_pointer_v1_frame(pointer);
  return true;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("virtual_pointer: cannot connect to the Wayland display\n", stderr);
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.manager == nullptr) {
    std::fputs("virtual_pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n",
               stderr);
    wl_display_disconnect(display);
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, nullptr);
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;

  int status = 0;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.empty()) continue;
    if (!Send(pointer, line)) {
      std::cout << "error: not a command: " << line << std::endl;
      continue;
    }
    // The answer waits until the compositor has handled the events.
    if (wl_display_roundtrip(display) < 0) {
      std::fputs("virtual_pointer: the connection to the compositor is lost\n", stderr);
      status = 1;
      break;
    }
    std::cout << "ok" << std::endl;
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return status;
}
