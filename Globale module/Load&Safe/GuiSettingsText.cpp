/*
 * Writes the GUI settings as "Key = value;" lines and reads them back by position.
 * splitGuiSettingsText cuts the values off in order without looking at their keys. Each parse
 * function turns its field into a clamped value or none.
 */
#include "GuiSettingsText.h"

#include "StringConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
// Drops the characters the reader splits on, so a serial containing ';' or '=' cannot shift the
// values after it.
std::string withoutValueDelimiters (const std::string& text)
{
    std::string cleaned;
    for (const char c : text)
        if (c != ';' && c != '=' && c != '\r' && c != '\n')
            cleaned += c;
    return cleaned;
}

std::string line (std::string_view key, const std::string& value)
{
    return std::string (key) + " = " + value + ";\n";
}

/** Cuts the next value off the front of rest. */
std::string_view nextValue (std::string_view& rest) noexcept
{
    const auto semicolon = rest.find (';');
    // With no ';' left nothing is consumed, so this field and every later one come back empty.
    if (semicolon == std::string_view::npos)
        return {};

    const auto equals = rest.find ('=');
    const auto line = rest.substr (0, semicolon);
    rest.remove_prefix (semicolon + 1);

    // A line without '=', or with '=' too close to its ';', gives an empty value but is still
    // consumed, so later fields keep their places. For example, "Size = 1.5;" has equals 5 and
    // semicolon 10, which gives "1.5".
    if (equals == std::string_view::npos || equals + 2 > semicolon)
        return {};

    return line.substr (equals + 2);
}
}

std::string makeGuiSettingsText (const GuiSettingsValues& values)
{
    // The knob resolution is written truncated to an integer, and a non-finite one is written as
    // 0.
    return line ("Size", FloatToString (values.size))
           + line ("Knob Resolution", IntToString (std::isfinite (values.knobResolution) ? FloatToIntTruncated (values.knobResolution) : 0))
           + line ("Serial", withoutValueDelimiters (values.serial))
           + line ("FPS", IntToString (values.fps))
           + line ("ZeroPreset", IntToString (values.zeroPreset ? 1 : 0))
           + line ("MonoMode", IntToString (values.monoMode ? 1 : 0));
}

GuiSettingsFields splitGuiSettingsText (std::string_view text) noexcept
{
    GuiSettingsFields fields;
    fields.size = nextValue (text);
    fields.knobResolution = nextValue (text);
    fields.serial = nextValue (text);
    fields.fps = nextValue (text);
    fields.zeroPreset = nextValue (text);
    return fields;
}

std::optional<float> parseSizeValue (std::string_view value) noexcept
{
    // from_chars skips no whitespace and takes no leading '+', so spaces and tabs are stripped
    // here; "+1" and "abc" give none.
    while (! value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix (1);

    float number = 0.0f;
    const auto [end, error] = std::from_chars (value.data(), value.data() + value.size(), number);

    if (end == value.data() || (error != std::errc() && error != std::errc::result_out_of_range) || std::isnan (number))
        return std::nullopt;

    // A number beyond a float's range reads as the nearest infinity, and is clamped like any other.
    if (error == std::errc::result_out_of_range)
        number = value.front() == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();

    // For example, "1e40" reads as out of range, becomes +infinity and is clamped to maximumSize.
    return std::clamp (number, minimumSize, maximumSize);
}

int parseKnobResolutionValue (std::string_view value) noexcept
{
    // This field never fails: whatever StringToInt returns is clamped into range.
    return std::clamp (StringToInt (value), minimumKnobResolution, maximumKnobResolution);
}

std::optional<int> parseFpsValue (std::string_view value) noexcept
{
    // StringToInt reads no number as 0, which must not count as a frame rate of 0.
    const auto number = value.find_first_not_of (" \t\n\v\f\r");
    if (number == std::string_view::npos)
        return std::nullopt;

    auto digits = value.substr (number);
    if (digits.front() == '+' || digits.front() == '-')
        digits.remove_prefix (1);
    // A sign must be followed directly by a digit: " -7" passes, while "- 7" and "x" give none.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return std::nullopt;

    return std::clamp (StringToInt (value), minimumFps, maximumFps);
}

bool parseZeroPresetValue (std::string_view value) noexcept
{
    // Only an exact "0" reads as false, so an empty or missing field reads as true.
    return value != "0";
}

GuiSettingsRead readGuiSettingsText (std::string_view text) noexcept
{
    const auto fields = splitGuiSettingsText (text);

    GuiSettingsRead read;
    read.size = parseSizeValue (fields.size);
    read.knobResolution = parseKnobResolutionValue (fields.knobResolution);
    read.serial = fields.serial;
    read.fps = parseFpsValue (fields.fps);
    read.zeroPreset = parseZeroPresetValue (fields.zeroPreset);
    return read;
}
