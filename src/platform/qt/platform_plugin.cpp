/*
 * The decision is a pure function of the lookup passed in; only the wrapper at the end touches the
 * real environment.
 */
#include "platform/qt/platform_plugin.h"

#include <cstdlib>
#include <string>

namespace drovik::qt {

namespace {

std::string_view Value(const EnvironmentLookup& environment, const char* name) {
  const char* value = environment(name);
  // A string_view cannot be built from null, so unset and empty variables read alike.
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

std::string_view ChosenPlatformPlugin(const EnvironmentLookup& environment) {
  if (!Value(environment, "QT_QPA_PLATFORM").empty()) return {};
  const bool wayland = !Value(environment, "WAYLAND_DISPLAY").empty() ||
                       Value(environment, "XDG_SESSION_TYPE") == "wayland";
  const bool xwayland = !Value(environment, "DISPLAY").empty();
  return wayland && xwayland ? std::string_view("xcb") : std::string_view();
}

void ChoosePlatformPlugin() {
  const std::string_view plugin =
      ChosenPlatformPlugin([](const char* name) { return std::getenv(name); });
  // Overwrites, because a variable set to an empty string counts as unset above and would
  // otherwise stay empty.
  if (!plugin.empty()) setenv("QT_QPA_PLATFORM", std::string(plugin).c_str(), 1);
}

}  // namespace drovik::qt
