// Which of Qt's platform plugins the game asks for. On a Wayland session with Xwayland at hand
// the game goes through Xwayland, where its X11 grab holds the pointer on the lane (Xwayland
// turns it into a pointer lock) on every compositor that allows pointer constraints; Qt would
// pick its Wayland plugin there by itself. A player's own QT_QPA_PLATFORM wins.
#pragma once

#include <functional>
#include <string_view>

namespace drovik::qt {

// An environment variable's value; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The plugin to ask for, or an empty view to leave the choice to Qt.
std::string_view ChosenPlatformPlugin(const EnvironmentLookup& environment);

// Applies the choice to this process's QT_QPA_PLATFORM; before the application is made.
void ChoosePlatformPlugin();

}  // namespace drovik::qt
