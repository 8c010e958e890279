/*
 * Pins down the conversions between numbers and text. Integers are written as plain decimals, and
 * floats as a default-formatted stream writes them: six significant digits, switching to
 * scientific form for very small or large values. Integers are read the way stream extraction
 * reads them. One test swaps in a global locale with a comma decimal point, to show that float
 * output keeps its dot.
 */
#include "Globale module/Load&Safe/StringConversions.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <climits>
#include <locale>

LUMORA_FAST_TESTS;

TEST (StringConversions, WriteIntegersAsPlainDecimalText)
{
    // INT_MIN is here because its magnitude has no positive int counterpart, so digits written
    // after negating it would overflow.
    const std::pair<int, const char*> cases[] { { 0, "0" }, { -7, "-7" }, { 14017, "14017" }, { INT_MIN, "-2147483648" } };
    for (auto [value, text] : cases)
        EXPECT_EQ (IntToString (value), text);
}

TEST (StringConversions, WriteFloatsAsADefaultStreamDoes)
{
    // Default precision is six significant digits: 1234567 rounds to 1.23457e+06, and 0.00001
    // turns scientific with a two-digit exponent.
    const std::pair<float, const char*> cases[] {
        { 0.1f, "0.1" }, { 0.5f, "0.5" }, { 100.0f, "100" }, { 0.00001f, "1e-05" }, { 1234567.0f, "1.23457e+06" }, { -2.25f, "-2.25" }, { 0.0f, "0" }
    };
    for (auto [value, text] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (FloatToString (value), text);
    }
}

namespace
{
// A numpunct facet that changes only the decimal point, so a stream imbued with the global locale
// would write 0,1.
struct CommaDecimalPoint : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};
}

TEST (StringConversions, IgnoreAHostsCommaLocale)
{
    // locale::global returns the old global locale, which is put back before the check so a
    // failing expectation can't leave the comma installed for later tests.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimalPoint));
    const auto text = FloatToString (0.1f);
    std::locale::global (previous);

    EXPECT_EQ (text, "0.1");
}

TEST (StringConversions, ReadIntegersAsAnInputStreamDoes)
{
    // Leading whitespace and a plus sign are skipped, and parsing stops at the first non-digit
    // ("42abc" gives 42, "0.9" gives 0). No digits at all gives 0, and out-of-range text clamps to
    // INT_MAX or INT_MIN.
    const std::pair<const char*, int> cases[] {
        { "42", 42 }, { " 42", 42 }, { "\t-7", -7 }, { "+5", 5 }, { "42abc", 42 }, { "abc", 0 }, { "", 0 }, { "-", 0 }, { " ", 0 }, { "2147483647", INT_MAX }, { "99999999999", INT_MAX }, { "-99999999999", INT_MIN }, { "0.9", 0 }, { "007", 7 }
    };
    for (auto [text, value] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (StringToInt (text), value);
    }
}
