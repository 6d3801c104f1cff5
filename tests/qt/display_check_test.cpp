// The display the game checks before Qt would abort on it: the one Qt is about to try, named in
// the player's one line when nothing answers there.
#include "platform/qt/display_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace drovik::test {
namespace {

using Environment = std::map<std::string, std::string>;

// One row of the table: the variables and the servers that answer go in, the plugins tried and the
// player's line are expected out. What answers is set apart from what is tried, so a row can have
// a server running that Qt would not turn to.
struct DisplayCase {
  const char* what;
  Environment environment;
  std::set<std::string> answering;  // the kinds of display server that accept a connection
  std::vector<std::string> tried;   // the plugins Qt would try, in order
  std::string problem;              // empty: the game goes on to Qt
};

TEST(DisplayCheck, NamesTheDisplayQtWouldTryWhenNoneOfItsPluginsCanOpenOne) {
  // A std::string rather than a literal, so that the rows can join it to their own literals with
  // +.
  const std::string advice = "; start the game from a desktop session";
  const DisplayCase cases[] = {
      {"an X server answers", {{"DISPLAY", ":0"}}, {"xcb"}, {"xcb"}, ""},
      {"no X server at DISPLAY",
       {{"DISPLAY", ":99"}},
       {"wayland"},
       {"xcb"},
       "drovik: cannot open the X display :99" + advice},
      {"no display at all",
       {},
       {},
       {"xcb"},
       "drovik: cannot open an X display (DISPLAY is not set)" + advice},
      {"the Wayland plugin chosen, no compositor",
       {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "nosuch"}, {"DISPLAY", ":0"}},
       {"xcb"},
       {"wayland"},
       "drovik: cannot open the Wayland display nosuch" + advice},
      {"Wayland's default socket",
       {{"QT_QPA_PLATFORM", "wayland"}},
       {},
       {"wayland"},
       "drovik: cannot open the Wayland display wayland-0" + advice},
      {"a list falls back to X11",
       {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}},
       {"xcb"},
       {"wayland", "xcb"},
       ""},
      {"a list where neither answers",
       {{"QT_QPA_PLATFORM", "wayland;xcb:nograb"}, {"WAYLAND_DISPLAY", "w-1"}},
       {},
       {"wayland", "xcb"},
       "drovik: cannot open the Wayland display w-1, nor an X display (DISPLAY is not set)" +
           advice},
      {"offscreen needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, {"offscreen"}, ""},
      {"a Wayland session type makes Qt try Wayland",
       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-1"}},
       {"wayland"},
       {"wayland"},
       ""},
      {"but not on GNOME",
       {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
       {"wayland"},
       {"xcb"},
       "drovik: cannot open an X display (DISPLAY is not set)" + advice},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Answers as getenv does, with nullptr for a variable the row leaves out. The pointer is into
    // the row's own string, which outlives both calls below.
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    // Options after a colon are not part of the name: "wayland;xcb:nograb" must give wayland, then
    // xcb.
    EXPECT_EQ(qt::PluginsQtTries(lookup), c.tried);
    // With DISPLAY at :99 the row lets wayland answer, yet xcb alone is tried, so the X display
    // must still be reported. An answer counts only for a plugin on the list.
    const auto opens = [&c](std::string_view kind) {
      return c.answering.contains(std::string(kind));
    };
    // value_or turns "no problem" into the empty string that the rows use for it.
    EXPECT_EQ(qt::DisplayProblem(lookup, opens).value_or(""), c.problem);
  }
}

}  // namespace
}  // namespace drovik::test
