/*
 * Turns the machine's interface addresses into the targets discovery sends to, and reads a unit's
 * answer into a name and an accepted flag.
 */
#include "DiscoveryAnswer.h"

namespace DiscoveryAnswer
{
Answer parse (std::string_view datagram, std::string_view expectedName) noexcept
{
    auto text = datagram.substr (0, datagram.find ('\0'));

    const auto colon = text.find (':');
    // Without a colon nothing is left; otherwise the colon is kept, and the search for the opening
    // quote starts from it.
    text = colon == std::string_view::npos ? std::string_view() : text.substr (colon);

    const auto quote = text.find ('"');
    if (quote != std::string_view::npos)
        text.remove_prefix (quote + 1);

    Answer answer;
    answer.name = text.substr (0, text.find ('"'));
    answer.accepted = text.find (expectedName) != std::string_view::npos;
    return answer;
}

std::vector<platform::Ipv4Address> broadcastTargets (const std::vector<platform::InterfaceAddress>& interfaces)
{
    std::vector<platform::Ipv4Address> targets;

    for (const auto& entry : interfaces)
    {
        if (entry.isLoopback || ! entry.isUp)
            continue;

        const auto network = entry.address & entry.netmask;
        targets.push_back (entry.canBroadcast ? (network | ~entry.netmask) : network);
    }

    return targets;
}
}
