#pragma once

#include <string>
#include <string_view>

/** Decimal text of n: an optional "-" and the digits. */
std::string IntToString (int n);

/** Text of x as a default output stream writes it (six significant digits, no trailing zeros,
    exponent form for very small or large values), always with "." as the decimal point. */
std::string FloatToString (float x);

/** Reads an int as an input stream does: leading blanks skipped, an optional sign, then digits up
    to the first non-digit. No number gives 0; a number beyond the int range gives its nearest limit. */
int StringToInt (std::string_view text) noexcept;

/** x truncated toward zero; beyond the int range it gives the nearest limit, and NaN gives 0. */
int FloatToIntTruncated (float x) noexcept;
