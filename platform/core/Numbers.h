#pragma once
// The platform's number readers for text: leading blanks, an optional sign, digits;
// 0 when there are no digits. Trailing text is ignored.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Saturates at the 32-bit limits.
int32_t intValue(std::string_view text);
// Saturates at the 64-bit limits.
int64_t longLongValue(std::string_view text);
// Decimal fraction and exponent allowed ("1.5e3"); no hex, inf or nan.
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// YES when the first significant character (after blanks, a sign and leading
// zeros) is one of "YyTt" or a digit 1-9.
bool boolValue(std::string_view text);

// Shortest decimal text that reads back to the same double ("1", "0.5", "1e+30").
std::string numberText(double d);

}  // namespace platform
