#include "StateMessage.h"

#include <cstdint>
#include <limits>

int leadingInteger (std::string_view text) noexcept
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';

    constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;

    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[pos] - '0');

    if (negative)
        return magnitude >= limit ? std::numeric_limits<int>::min() : static_cast<int> (-magnitude);

    return magnitude >= limit ? std::numeric_limits<int>::max() : static_cast<int> (magnitude);
}

namespace
{
/** Drops the first n characters, or all of them when there are fewer. */
void dropFront (std::string_view& text, size_t n) noexcept
{
    text.remove_prefix (n < text.size() ? n : text.size());
}
}

StateMessage parseStateMessage (std::string_view m) noexcept
{
    StateMessage state;

    // The preamble (an HTTP status line and headers for "/info") ends at the first "{".
    const auto brace = m.find ('{');
    m = brace == std::string_view::npos ? std::string_view() : m.substr (brace);

    // The key between the first two double quotes, and as many characters after it as stood before
    // its opening quote: the ":" of a well-formed message.
    const auto openingQuote = m.find ('"');
    const auto closingQuote = openingQuote == std::string_view::npos ? std::string_view::npos : m.find ('"', openingQuote + 1);

    if (closingQuote == std::string_view::npos)
        m = {};
    else
    {
        dropFront (m, closingQuote + 1);
        dropFront (m, openingQuote);
    }

    const auto rowsStart = m.find ("[[");
    if (rowsStart == 0 || rowsStart == 1)
        dropFront (m, 2);

    for (auto& row : state.rows)
    {
        for (auto& cell : row)
        {
            const auto comma = m.find (',');
            const auto numberLength = comma == std::string_view::npos ? m.size() : comma;
            cell = static_cast<float> (leadingInteger (m.substr (0, numberLength)));
            dropFront (m, numberLength);
            dropFront (m, 2); // the "," and one more character
        }
    }

    const auto colon = m.find (':');
    if (colon == std::string_view::npos)
        m = {};
    else
        dropFront (m, colon + 2);

    state.meter = leadingInteger (m.substr (0, m.find ('}')));
    return state;
}
