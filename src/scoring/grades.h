// What a final score earns: the verdict line on the result screen and the grade label in the
// score list, read from one scale, and the line that names a rank.
#pragma once

#include <cstdint>
#include <string_view>

namespace drovik {

std::string_view VerdictLine(int32_t finalScore);
std::string_view GradeLabel(int32_t score);
// Rank 1 to 5.
std::string_view RankLine(int rank);

}  // namespace drovik
