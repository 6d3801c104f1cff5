// Whether the display Qt is about to connect to can be opened at all. Qt aborts the process when
// it cannot reach its display; the game checks first, so that a player who started it after su or
// over ssh reads one line and gets exit status 1.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/platform_plugin.h"

namespace drovik::qt {

// The platform plugins Qt tries, in order, in this environment (after ChoosePlatformPlugin): the
// list QT_QPA_PLATFORM names, else X11, or Wayland where the session type says so (and the
// desktop is not GNOME, where Qt keeps to X11).
std::vector<std::string> PluginsQtTries(const EnvironmentLookup& environment);

// Why the game cannot open its window, in one line for the player; nothing when one of the
// plugins Qt tries either needs no display or reaches its own. `opens` connects to a display
// server of the plugin's kind ("xcb" or "wayland") for a moment.
std::optional<std::string> DisplayProblem(const EnvironmentLookup& environment,
                                          const std::function<bool(std::string_view)>& opens);

// The same for this process, connecting for real.
std::optional<std::string> DisplayProblem();

}  // namespace drovik::qt
