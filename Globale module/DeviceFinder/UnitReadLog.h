#pragma once

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

/** How reads of the unit's serial number ("/dinfo") and state port ("/info") judge a reply, and
    the lines (log code 101) written for one that cannot be used. The device search and the
    processor read both values and log the same texts for the same failures. */
namespace UnitReadLog
{
enum class Read
{
    serial, // GetSerialFromDevice: needs a whole "/dinfo" reply
    port // GetDevicePort: needs at least 5 characters of "/info"
};

/** True when the request succeeded and its reply is no error page and long enough for the read. */
bool isUsable (Read read, bool requestFailed, std::string_view reply) noexcept;

/** One line for each cause that holds: the request failed, the reply is an error page, the reply is
    short; each ends with the result of the reachability test made after the failure. */
std::vector<juce::String> failureLines (Read read, bool requestFailed, std::string_view reply, int connection);

/** A reply as a log message: bytes outside printable ASCII become '?', so no reply can upset the log. */
juce::String asLogText (std::string_view reply);
}
