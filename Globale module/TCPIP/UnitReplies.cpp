/*
 * Builds the GET request sent to the unit and reads fields from its text replies. Each field is
 * found by searching for a key and taking a fixed-width slice a fixed number of characters after
 * it. The returned views point into the given reply, which must outlive them.
 */
#include "UnitReplies.h"

#include "Globale module/Load&Safe/StringConversions.h"

namespace UnitReplies
{
namespace
{
    /** Up to length characters that start offset characters after the first key; nothing when the
        key is missing or the value would start past the end of the reply. */
    std::optional<std::string_view> valueAfter (std::string_view reply, std::string_view key, std::size_t offset, std::size_t length) noexcept
    {
        const auto keyAt = reply.find (key);
        // An offset that lands exactly on the end passes this check and yields an empty view;
        // substr clips the length at the end.
        if (keyAt == std::string_view::npos || reply.size() - keyAt < offset)
            return std::nullopt;

        return reply.substr (keyAt + offset, length);
    }
}

bool isErrorPage (std::string_view reply) noexcept
{
    const auto at = reply.find ("Error 404");
    return at != std::string_view::npos && at > 0;
}

std::optional<std::string_view> readSerialNumber (std::string_view reply) noexcept
{
    // A serial cut to nothing by the end of the reply is no serial: it must never replace a known one.
    const auto serial = valueAfter (reply, "{SNR: ", 7, 10);
    if (serial.has_value() && serial->empty())
        return std::nullopt;
    return serial;
}

std::optional<std::string_view> readMacAddress (std::string_view reply) noexcept { return valueAfter (reply, "mac:", 6, 17); }

std::optional<std::string_view> readFirmwareText (std::string_view reply) noexcept { return valueAfter (reply, "FWVer: ", 8, 7); }

std::optional<std::string_view> readDeviceName (std::string_view reply) noexcept
{
    auto name = valueAfter (reply, "dname:", 8, 30);
    // Cuts the name at the first double quote; without one, the whole slice of up to 30 characters
    // stays.
    if (name)
        name = name->substr (0, name->find ('"'));

    return name;
}

InfoPort readInfoPort (std::string_view reply) noexcept
{
    InfoPort result;
    const auto keyAt = reply.find ("port");

    // A key at the very start counts as missing. When the key is found but the reply ends before
    // keyAt + 7, only keyFound is set.
    if (keyAt == std::string_view::npos || keyAt == 0)
        return result;

    result.keyFound = true;

    if (reply.size() - keyAt < 7)
        return result;

    const auto port = StringToInt (reply.substr (keyAt + 7, 5));
    if (port >= 1 && port <= 65535)
        result.port = port;

    return result;
}

std::optional<int> firmwareNumber (std::string_view versionText) noexcept
{
    if (versionText.size() < 4)
        return std::nullopt;

    char digits[5] {};
    std::size_t count = 0;

    // Takes characters 0 and 2, then up to three from positions 4 to 6. So "1.2.345" gives
    // "12345", while the four-character "1.2." gives only "12".
    digits[count++] = versionText[0];
    digits[count++] = versionText[2];

    for (std::size_t i = 4; i < versionText.size() && i < 7; ++i)
        digits[count++] = versionText[i];

    return StringToInt (std::string_view (digits, count));
}

std::string buildGetRequest (std::string_view page, std::string_view host)
{
    std::string request;
    request.reserve (page.size() + host.size() + 64);
    request.append ("GET ").append (page).append (" HTTP/1.1\r\nHost:").append (host);
    request.append ("\r\nContent-Length:0\r\nConnection: close\r\n\r\n");
    return request;
}
}
