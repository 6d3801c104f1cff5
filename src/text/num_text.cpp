/*
 * Formats integers with a sign column: 7 gives " 7", -7 gives "-7".
 */
#include "text/num_text.h"

namespace drovik {

std::string NumText(int32_t value) {
  std::string digits = std::to_string(value);
  return value >= 0 ? " " + digits : digits;
}

}  // namespace drovik
