// The plugin the game asks Qt for: Xwayland on a Wayland session where it is at hand, and
// never against the player's own choice.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/qt/platform_plugin.h"

namespace drovik::test {
namespace {

using Environment = std::map<std::string, std::string>;

// One environment and the plugin to ask for in it. An empty plugin means that the game asks for
// none, which is expected both when the player has chosen and when Xwayland is not at hand.
struct PluginCase {
  const char* what;
  Environment environment;
  std::string_view plugin;
};

// The rows change one condition at a time: with WAYLAND_DISPLAY and DISPLAY both set the answer is
// xcb, and emptying DISPLAY or naming a plugin in QT_QPA_PLATFORM makes it empty.
TEST(PlatformPlugin, GoesThroughXwaylandOnlyOnAWaylandSessionWithXwaylandAndNoChoiceMade) {
  const PluginCase cases[] = {
      {"Wayland with Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "xcb"},
      {"a Wayland session type with Xwayland",
       {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}},
       "xcb"},
      {"an empty choice counts as none",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}},
       "xcb"},
      {"the player chose Wayland",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
       ""},
      {"the player chose offscreen",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}},
       ""},
      {"Wayland without Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
      {"Wayland with an empty DISPLAY", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, ""},
      {"X11 alone", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, ""},
      {"no display at all", {}, ""},
  };
  for (const PluginCase& c : cases) {
    // A variable set to "" comes back as a pointer to an empty string and an absent one as
    // nullptr; the rows expect both to count as unset.
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(qt::ChosenPlatformPlugin(lookup), c.plugin) << c.what;
  }
}

}  // namespace
}  // namespace drovik::test
