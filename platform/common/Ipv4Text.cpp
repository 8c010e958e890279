/*
 * Converts dotted-quad IPv4 text to a 32-bit number with the first part in the top byte, and back;
 * formatting always writes plain decimal parts without leading zeros.
 */
#include "platform/Sockets.h"

// Address text is the same on every system: no socket library is involved.
namespace platform
{
std::optional<Ipv4Address> parseIpv4 (std::string_view text, LeadingZeros leadingZeros) noexcept
{
    Ipv4Address result = 0;
    int parts = 0;
    std::size_t position = 0;

    while (parts < 4)
    {
        std::size_t digits = 0;
        unsigned value = 0;

        // At most four digits are read, so a longer run is refused as too long without `value`
        // overflowing.
        while (position + digits < text.size() && digits < 4 && text[position + digits] >= '0' && text[position + digits] <= '9')
        {
            value = value * 10 + static_cast<unsigned> (text[position + digits] - '0');
            ++digits;
        }

        // A single "0" is fine; "010" has three digits starting with '0' and is refused only when
        // leading zeros are refused.
        const bool leadingZero = digits > 1 && text[position] == '0';
        if (digits == 0 || digits > 3 || value > 255 || (leadingZero && leadingZeros == LeadingZeros::refused))
            return std::nullopt;

        result = (result << 8) | value;
        position += digits;
        ++parts;

        if (parts < 4)
        {
            if (position >= text.size() || text[position] != '.')
                return std::nullopt;

            ++position;
        }
    }

    if (position != text.size())
        return std::nullopt;

    return result;
}

std::string formatIpv4 (Ipv4Address address)
{
    return std::to_string ((address >> 24) & 0xff) + "." + std::to_string ((address >> 16) & 0xff) + "."
           + std::to_string ((address >> 8) & 0xff) + "." + std::to_string (address & 0xff);
}
}
