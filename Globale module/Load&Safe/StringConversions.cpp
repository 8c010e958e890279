/*
 * Locale-independent conversions between numbers and text. The readers clamp values beyond the int
 * range to its nearest limit rather than overflowing.
 */
#include "StringConversions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>

std::string IntToString (int n)
{
    return std::to_string (n);
}

std::string FloatToString (float x)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic()); // a host's comma locale must not turn 0.1 into "0,1"
    stream << x;
    return stream.str();
}

int StringToInt (std::string_view text) noexcept
{
    size_t pos = 0;
    const auto isBlank = [] (char c)
    { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };

    while (pos < text.size() && isBlank (text[pos]))
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';

    const auto firstDigit = pos;
    std::int64_t magnitude = 0;
    // limit is 2147483648, the magnitude of INT_MIN. Digits stop accumulating once magnitude
    // passes it, so the 64-bit value stays below about 2.2e10 and never overflows, while the
    // remaining digits are still consumed.
    constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1;

    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[pos] - '0');
        ++pos;
    }

    if (pos == firstDigit)
        return 0;

    if (negative)
        return magnitude >= limit ? std::numeric_limits<int>::min() : static_cast<int> (-magnitude);

    return magnitude >= limit ? std::numeric_limits<int>::max() : static_cast<int> (magnitude);
}

int FloatToIntTruncated (float x) noexcept
{
    if (std::isnan (x))
        return 0;

    // INT_MAX converts to 2147483648.0f, so x >= highest catches every float too large for
    // static_cast<int>, and lowest is exactly INT_MIN.
    constexpr auto lowest = static_cast<float> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<float> (std::numeric_limits<int>::max());

    if (x <= lowest)
        return std::numeric_limits<int>::min();
    if (x >= highest)
        return std::numeric_limits<int>::max();

    return static_cast<int> (x);
}
