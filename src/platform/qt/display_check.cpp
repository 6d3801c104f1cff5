/*
 * Tests, before Qt connects, whether a display it would use can be opened, and words the failure
 * for the player. DisplayProblem takes the plugin list from PluginsQtTries and goes through it in
 * order; the first entry that opens, or that is neither X11 nor Wayland, ends the search with no
 * problem. Each failure adds to one message, returned only when the list runs out. The overload
 * without arguments supplies getenv and OpensForReal, which reads the process environment itself
 * rather than a lookup passed in.
 */
#include "platform/qt/display_check.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace drovik::qt {

namespace {

std::string Value(const EnvironmentLookup& environment, const char* name) {
  const char* value = environment(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsWayland(std::string_view plugin) {
  return plugin.starts_with("wayland");
}

bool OpensForReal(std::string_view plugin) {
  if (IsWayland(plugin)) {
    // Where libwayland would only log that it has no folder for a socket's relative name.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (std::getenv("WAYLAND_SOCKET") == nullptr && (name == nullptr || *name != '/') &&
        std::getenv("XDG_RUNTIME_DIR") == nullptr)
      return false;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    wl_display_disconnect(display);
    return true;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even on failure, never null, so the error is asked for
  // and the object released in both cases.
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened;
}

}  // namespace

std::vector<std::string> PluginsQtTries(const EnvironmentLookup& environment) {
  const std::string chosen = Value(environment, "QT_QPA_PLATFORM");
  std::vector<std::string> plugins;
  if (!chosen.empty()) {
    size_t from = 0;
    // For "wayland;xcb", end is 7 and then npos, whose huge count makes substr take the rest,
    // "xcb". Empty entries are dropped, so ";" yields an empty list.
    for (size_t end = chosen.find(';');; end = chosen.find(';', from)) {
      std::string plugin = chosen.substr(from, end - from);
      // A plugin's options follow its name after a colon ("xcb:nograb").
      plugin = plugin.substr(0, plugin.find(':'));
      if (!plugin.empty()) plugins.push_back(plugin);
      if (end == std::string::npos) break;
      from = end + 1;
    }
    return plugins;
  }
  const bool gnome =
      Lower(Value(environment, "XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
      Lower(Value(environment, "XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
  if (Value(environment, "XDG_SESSION_TYPE") == "wayland" && !gnome) return {"wayland"};
  return {"xcb"};
}

std::optional<std::string> DisplayProblem(const EnvironmentLookup& environment,
                                          const std::function<bool(std::string_view)>& opens) {
  const std::vector<std::string> plugins = PluginsQtTries(environment);
  std::string tried;
  for (const std::string& plugin : plugins) {
    if (plugin != "xcb" && !IsWayland(plugin)) return std::nullopt;  // offscreen, vnc and such
    if (opens(plugin)) return std::nullopt;
    // With "wayland;xcb" and neither display variable set, tried ends as "the Wayland display
    // wayland-0, nor an X display (DISPLAY is not set)".
    if (!tried.empty()) tried += ", nor ";
    if (IsWayland(plugin)) {
      const std::string name = Value(environment, "WAYLAND_DISPLAY");
      tried += "the Wayland display " + (name.empty() ? std::string("wayland-0") : name);
    } else {
      const std::string name = Value(environment, "DISPLAY");
      tried +=
          name.empty() ? std::string("an X display (DISPLAY is not set)") : "the X display " + name;
    }
  }
  // Each failed plugin adds text, so this is empty only when the list itself was.
  if (tried.empty()) return std::nullopt;
  return "drovik: cannot open " + tried + "; start the game from a desktop session";
}

std::optional<std::string> DisplayProblem() {
  return DisplayProblem([](const char* name) { return std::getenv(name); }, OpensForReal);
}

}  // namespace drovik::qt
