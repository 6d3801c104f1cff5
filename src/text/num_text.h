// Numbers as the game shows and stores them: a blank (or a minus sign), then the digits.
#pragma once

#include <cstdint>
#include <string>

namespace drovik {

std::string NumText(int32_t value);
// Single-precision reals: 7 significant digits, positional form for powers -4 to 6, otherwise
// "E" with a sign and at least two exponent digits; no trailing zeros, no leading "0" before ".".
std::string NumText(float value);

}  // namespace drovik
