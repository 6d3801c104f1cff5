// The title every box carries unless it is given one of its own.
#pragma once

namespace drovik {

inline constexpr const char* kAppTitle = "Drovik";

}  // namespace drovik
