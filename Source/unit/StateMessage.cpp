/*
 * Reads the unit's state text by position into 14 rows of five numbers plus a meter level, and
 * converts between a row's unit values and plug-in values 0..1. The parser trims one string_view
 * step by step with dropFront. A piece that is absent leaves the view empty rather than stopping
 * the parse, so every later field is still read.
 */
#include "StateMessage.h"

#include "Globale module/Load&Safe/StringConversions.h"

#include <algorithm>
#include <cmath>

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
    // Without any "{", the whole text is discarded.
    m = brace == std::string_view::npos ? std::string_view() : m.substr (brace);

    // The key between the first two double quotes, and as many characters after it as stood before
    // its opening quote: the ":" of a well-formed message.
    const auto openingQuote = m.find ('"');
    const auto closingQuote = openingQuote == std::string_view::npos ? std::string_view::npos : m.find ('"', openingQuote + 1);

    if (closingQuote == std::string_view::npos)
        m = {};
    else
    {
        // For {"key":[[1,... the quotes sit at 1 and 5: dropping 6 and then 1 character leaves
        // [[1,...
        dropFront (m, closingQuote + 1);
        dropFront (m, openingQuote);
    }

    const auto rowsStart = m.find ("[[");
    // In a well-formed message the rows start right here, and dropping the "[[" leaves the first
    // number.
    if (rowsStart == 0 || rowsStart == 1)
        dropFront (m, 2);

    for (auto& row : state.rows)
    {
        for (auto& cell : row)
        {
            const auto comma = m.find (',');
            const auto numberLength = comma == std::string_view::npos ? m.size() : comma;
            cell = static_cast<float> (StringToInt (m.substr (0, numberLength)));
            dropFront (m, numberLength);
            // At a row's end the number is read from text such as "0]," up to its comma, and these
            // two characters are ",[", so the next row's first number comes next.
            dropFront (m, 2); // the "," and one more character
        }
    }

    const auto colon = m.find (':');
    if (colon == std::string_view::npos)
        m = {};
    else
        dropFront (m, colon + 2);

    state.meter = StringToInt (m.substr (0, m.find ('}')));
    return state;
}

bool isUsableRange (float maximum, float minimum) noexcept
{
    return std::isfinite (maximum) && std::isfinite (minimum) && maximum > minimum;
}

std::optional<float> pluginValueOf (const StateMessage::Row& row) noexcept
{
    const auto value = row[StateMessage::value];
    const auto maximum = row[StateMessage::maximum];
    const auto minimum = row[StateMessage::minimum];

    if (! std::isfinite (value) || ! isUsableRange (maximum, minimum))
        return std::nullopt;

    // A value of 128 in a row with maximum 255 and minimum 0 gives about 0.502. Values outside the
    // range clamp to 0 or 1.
    const auto ratio = (value - minimum) / (maximum - minimum);
    return std::isfinite (ratio) ? std::clamp (ratio, 0.0f, 1.0f) : 0.0f;
}

std::optional<float> nearestUnitValue (const StateMessage::Row& row, float pluginValue) noexcept
{
    const auto maximum = row[StateMessage::maximum];
    const auto minimum = row[StateMessage::minimum];

    if (! isUsableRange (maximum, minimum))
        return std::nullopt;

    const auto fraction = std::isfinite (pluginValue) ? std::clamp (pluginValue, 0.0f, 1.0f) : 0.0f;
    // The step count is worked out in double and rounded. With a range of 0..10, plug-in 0.46
    // gives 4.6 steps, rounded to 5, so the unit value is 5.
    const auto steps = std::round (static_cast<double> (fraction) * (static_cast<double> (maximum) - minimum));
    return static_cast<float> (std::clamp (static_cast<double> (minimum) + steps, static_cast<double> (minimum), static_cast<double> (maximum)));
}

bool rowsHaveArrived (const StateMessage::Rows& rows) noexcept
{
    // Only the first row is checked. A maximum under 0.001, as in the all-zero rows of a default
    // StateMessage, counts as not arrived.
    const auto maximum = rows[0][StateMessage::maximum];
    return maximum >= 0.001f && std::isfinite (maximum);
}
