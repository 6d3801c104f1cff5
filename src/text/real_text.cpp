#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "text/num_text.h"

namespace drovik {

namespace {

constexpr int kSignificantDigits = 7;
constexpr int kLowestPositionalPower = -4;
constexpr int kHighestPositionalPower = 6;

}  // namespace

std::string NumText(float value) {
  std::string text = value < 0 ? "-" : " ";
  if (value == 0) return text + "0";
  if (!std::isfinite(value)) {
    // No game value is infinite or NaN; give them a readable text rather than digits.
    return text + (std::isnan(value) ? "NaN" : "Inf");
  }

  // to_chars rounds the float's exact binary value, an exact tie to the even digit, the same on
  // every library, and carries into the exponent: 0.0001f is really 9.99999975e-05 and comes out
  // as 1.000000e-04. The form is chosen by the power of this rounded value, not of the float.
  char buffer[32];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  const std::to_chars_result converted =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific,
                    kSignificantDigits - 1);
  const std::string_view scientific(buffer, static_cast<size_t>(converted.ptr - buffer));
#else
  // A library without floating-point to_chars (Emscripten's libc++): printf also rounds the
  // exact binary value, a float widened to double loses nothing, and "%e" has the same form.
  const int length = std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1,
                                   static_cast<double>(std::fabs(value)));
  const std::string_view scientific(buffer, static_cast<size_t>(length));
#endif
  const size_t exponentAt = scientific.find('e');  // "d.dddddde+XX"
  std::string digits(1, scientific[0]);
  digits.append(scientific.substr(2, exponentAt - 2));
  digits.erase(digits.find_last_not_of('0') + 1);
  int power = 0;
  const size_t powerAt = exponentAt + (scientific[exponentAt + 1] == '+' ? 2 : 1);
  std::from_chars(scientific.data() + powerAt, scientific.data() + scientific.size(), power);

  if (power >= kLowestPositionalPower && power <= kHighestPositionalPower) {
    if (power < 0) {
      text += '.';
      text.append(static_cast<size_t>(-power - 1), '0');
      text += digits;
    } else if (const auto integerDigits = static_cast<size_t>(power) + 1;
               digits.size() <= integerDigits) {
      text += digits;
      text.append(integerDigits - digits.size(), '0');
    } else {
      text.append(digits, 0, integerDigits);
      text += '.';
      text.append(digits, integerDigits);
    }
    return text;
  }

  text += digits[0];
  if (digits.size() > 1) {
    text += '.';
    text.append(digits, 1);
  }
  const int magnitude = std::abs(power);
  text += power < 0 ? "E-" : "E+";
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

}  // namespace drovik
