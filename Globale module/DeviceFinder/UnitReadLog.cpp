/*
 * Decides whether a unit's "/dinfo" or "/info" reply can be read and, when it cannot, builds the
 * log lines that say why. isUsable makes the decision; failureLines and asLogText only format, and
 * the finder calls failureLines only for replies that isUsable rejects.
 */
#include "UnitReadLog.h"

#include "Globale module/Load&Safe/StringConversions.h"
#include "Globale module/TCPIP/UnitReplies.h"

namespace UnitReadLog
{
namespace
{
    constexpr std::size_t shortestPortReply = 5;

    juce::String number (int value) { return juce::String (IntToString (value)); }
}

bool isUsable (Read read, bool requestFailed, std::string_view reply) noexcept
{
    // Example: a port reply of 5 bytes passes and one of 4 does not; a serial reply must be a
    // whole "/dinfo".
    const auto shortest = read == Read::serial ? UnitReplies::completeDinfoSize : shortestPortReply;
    return ! requestFailed && ! UnitReplies::isErrorPage (reply) && reply.size() >= shortest;
}

std::vector<juce::String> failureLines (Read read, bool requestFailed, std::string_view reply, int connection)
{
    const juce::String reader (read == Read::serial ? "GetSerialFromDevice" : "GetDevicePort");
    const auto connectionText = number (connection);
    const auto length = number (static_cast<int> (reply.size()));

    std::vector<juce::String> lines;
    // The three checks are independent, so one reply can yield up to three lines.
    if (requestFailed)
        lines.push_back ("Error in " + reader + ", result < 0 " + connectionText);
    if (UnitReplies::isErrorPage (reply))
        lines.push_back ("Error in " + reader + ", find 404 " + connectionText);

    // The port reader names itself differently in this line; it reports any reply shorter than a whole "/dinfo".
    if (reply.size() < UnitReplies::completeDinfoSize)
        lines.push_back ("Error in " + juce::String (read == Read::serial ? "GetSerialFromDevice" : "CheckDeviceSequenz") + ", length is " + length
                         + " returned = " + asLogText (reply) + " " + connectionText);
    return lines;
}

juce::String asLogText (std::string_view reply)
{
    std::string text (reply);
    // Bytes of 0x80 and above and NUL become "?", so only ASCII text without NUL reaches
    // juce::String.
    for (auto& character : text)
        if (static_cast<unsigned char> (character) >= 0x80 || character == '\0')
            character = '?';
    return juce::String (text);
}
}
