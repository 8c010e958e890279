#pragma once

#include <array>
#include <string_view>

/** The unit's whole front panel in one text message: 14 rows of five numbers (value, maximum,
    minimum, an unused number, changed mark), one row per control number, and the meter level.
    It arrives as the body of "/info" and as the unit's state datagrams. */
struct StateMessage
{
    static constexpr int rowCount = 14;
    static constexpr int columnCount = 5;

    enum Column
    {
        value = 0,
        maximum = 1,
        minimum = 2,
        unused = 3,
        changed = 4
    };

    std::array<std::array<float, columnCount>, rowCount> rows {};
    int meter = 0;
};

/** Reads a state message by position, as the unit writes it:
        <preamble>{"<key>":[[v, max, min, x, changed],[...]...],<anything>: <meter>}
    Each number is read like the C library's atoi from where it starts up to the next ","; after each
    "," exactly one more character is skipped. Pieces that are missing read as 0; numbers beyond the
    int range read as its nearest end. */
StateMessage parseStateMessage (std::string_view message) noexcept;

/** atoi without its undefined behaviour: leading blanks, an optional sign, the leading digits;
    no digits give 0, and a number beyond the int range gives its nearest end. */
int leadingInteger (std::string_view text) noexcept;
