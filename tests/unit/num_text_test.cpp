// Number texts: whole numbers and single-precision reals at every boundary of their forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "text/num_text.h"

namespace drovik {
namespace {

TEST(NumTextTest, WholeNumbersGetABlankOrAMinusSign) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, " 0"},
               {7, " 7"},
               {100, " 100"},
               {-3, "-3"},
               {INT32_MAX, " 2147483647"},
               {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(NumText(c.value), c.text) << c.value;
}

// The form follows the power of ten of the value rounded to 7 significant digits, so a float
// just below a power of ten that rounds up to it is written in the form of that power.
TEST(NumTextTest, RealsAtEveryFormBoundary) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.0001f, " .0001"},  // really 9.99999975e-05: rounds up into the positional form
      {std::nextafter(0.0001f, 0.0f), " 9.999999E-05"},
      {0.00001f, " 1E-05"},
      {0.000015f, " 1.5E-05"},
      {0.01f, " .01"},
      {0.1f, " .1"},
      {0.123456789f, " .1234568"},
      {1.0f, " 1"},
      {1.5f, " 1.5"},
      {2.25f, " 2.25"},
      {10.0f, " 10"},
      {12.5f, " 12.5"},
      {100.0f, " 100"},
      {1000.0f, " 1000"},
      {1234.5f, " 1234.5"},
      {10000.0f, " 10000"},
      {100000.0f, " 100000"},
      {123456.7f, " 123456.7"},
      {1000000.0f, " 1000000"},
      {1048576.5f, " 1048576"},  // an exact tie goes to the even digit
      {1048577.5f, " 1048578"},
      {9999999.0f, " 9999999"},
      {9999999.5f, " 1E+07"},
      {10000000.0f, " 1E+07"},
      {16777215.0f, " 1.677722E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {1e20f, " 1E+20"},
      {3.4028235e38f, " 3.402823E+38"},
      {1e-20f, " 1E-20"},
      {1.4e-45f, " 1.401298E-45"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumText(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace drovik
