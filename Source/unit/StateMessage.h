#pragma once

#include <array>
#include <optional>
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

    using Row = std::array<float, columnCount>;
    using Rows = std::array<Row, rowCount>;

    Rows rows {};
    int meter = 0;
};

/** Reads a state message by position, as the unit writes it:
        <preamble>{"<key>":[[v, max, min, x, changed],[...]...],<anything>: <meter>}
    Each number is read like the C library's atoi from where it starts up to the next ","; after each
    "," exactly one more character is skipped. Pieces that are missing read as 0; numbers beyond the
    int range read as its nearest end. */
StateMessage parseStateMessage (std::string_view message) noexcept;

/** True when a row's range can carry values: both ends finite and the maximum above the minimum. */
bool isUsableRange (float maximum, float minimum) noexcept;

/** A row's value as a plug-in value 0..1, or nothing when the row cannot be used. */
std::optional<float> pluginValueOf (const StateMessage::Row& row) noexcept;

/** The value of the unit's steps nearest to a plug-in value 0..1 (outside values count as the ends),
    or nothing when the row cannot be used. The unit holds whole numbers only: a value between two
    steps goes as the nearer one, never cut down to the lower. */
std::optional<float> nearestUnitValue (const StateMessage::Row& row, float pluginValue) noexcept;

/** True once the unit has reported its rows: the first row has a real maximum. */
bool rowsHaveArrived (const StateMessage::Rows& rows) noexcept;
