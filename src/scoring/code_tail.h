// The tail of a score code: the digits of a mixed value's number text hidden behind symbols.
// Kept apart from MakeScoreCode so that every size of mixed value can be checked.
#pragma once

#include <string>

namespace drovik {

std::string CodeTail(float mixedValue);

}  // namespace drovik
