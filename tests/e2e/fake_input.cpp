// Input for the end-to-end tests in a headless KWin, through its fake-input protocol
// (org_kde_kwin_fake_input), as a remote-control client gives it. KWin offers the protocol only to
// a program whose desktop file lists it (X-KDE-Wayland-Interfaces). Reads one command a line from
// stdin and answers "ok" once the compositor has handled it:
//
//   move DX DY            relative motion, in logical pixels (also past the screen's edges)
//   to X Y WIDTH HEIGHT   to (X, Y) of the layout (WIDTH and HEIGHT are not needed here)
//   press BUTTON          BUTTON is left, right or middle
//   release BUTTON
//   keydown CODE          a Linux input key code (KEY_ESC is 1)
//   keyup CODE
//
// Prints "ready" when the compositor has taken the client in; ends at the end of its input.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "fake-input-client-protocol.h"

namespace {

struct ButtonName {
  std::string_view name;
  uint32_t code;  // Linux input event codes: BTN_LEFT, BTN_RIGHT, BTN_MIDDLE
};
constexpr ButtonName kButtons[] = {{"left", 0x110}, {"right", 0x111}, {"middle", 0x112}};

// Absolute motion and keys came with version 4.
constexpr uint32_t kVersion = 4;

struct Globals {
  org_kde_kwin_fake_input* input = nullptr;
};

void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= kVersion) {
    globals->input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kVersion));
  }
}

void Remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{Announce, Remove};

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
bool Send(org_kde_kwin_fake_input* input, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  constexpr uint32_t kReleased = 0, kPressed = 1;
  if (verb == "move") {
    double dx = 0, dy = 0;
    if (!(words >> dx >> dy)) return false;
    org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_double(dx),
                                           wl_fixed_from_double(dy));
  } else if (verb == "to") {
    double x = 0, y = 0;
    if (!(words >> x >> y)) return false;
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x),
                                                    wl_fixed_from_double(y));
  } else if (verb == "press" || verb == "release") {
    std::string name;
    uint32_t code = 0;
    if (!(words >> name) || !ButtonCode(name, code)) return false;
    org_kde_kwin_fake_input_button(input, code, verb == "press" ? kPressed : kReleased);
  } else if (verb == "keydown" || verb == "keyup") {
    uint32_t code = 0;
    if (!(words >> code)) return false;
    org_kde_kwin_fake_input_keyboard_key(input, code, verb == "keydown" ? kPressed : kReleased);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("fake_input: cannot connect to the Wayland display\n", stderr);
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.input == nullptr) {
    std::fputs("fake_input: the compositor offers no org_kde_kwin_fake_input version 4\n", stderr);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(globals.input, "Drovik's end-to-end tests",
                                       "drives the game as a player would");
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;

  int status = 0;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.empty()) continue;
    if (!Send(globals.input, line)) {
      std::cout << "error: not a command: " << line << std::endl;
      continue;
    }
    // The answer waits until the compositor has handled the request.
    if (wl_display_roundtrip(display) < 0) {
      std::fputs("fake_input: the connection to the compositor is lost\n", stderr);
      status = 1;
      break;
    }
    std::cout << "ok" << std::endl;
  }
  org_kde_kwin_fake_input_destroy(globals.input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return status;
}
