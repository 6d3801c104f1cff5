// The code printed after "Password : ": the final score's number text and a tail of up to five
// characters mixed from it, so that a reported score can be checked.
#pragma once

#include <cstdint>
#include <string>

namespace drovik {

std::string MakeScoreCode(int16_t score);

}  // namespace drovik
