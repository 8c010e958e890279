/*
 * Keeps the holder's subscriber table: renew updates a matching entry or adds one, and alive drops
 * entries whose last renewal is older than the subscription life.
 */
#include "RelaySubscribers.h"

#include <algorithm>

bool RelaySubscribers::renew (platform::Ipv4Address address, std::uint16_t port, const StateRelay::Subscription& subscription, Clock::time_point now)
{
    if (! StateRelay::isLoopback (address) || port == 0)
        return false;

    for (auto& subscriber : subscribers)
    {
        if (subscriber.address == address && subscriber.port == port)
        {
            // A renewal may name other units, or come from a new socket on the same port.
            subscriber.subscription = subscription;
            subscriber.renewed = now;
            return true;
        }
    }

    // Expired entries are dropped before the size check, so a stale entry never takes the place a
    // new subscriber needs.
    alive (now);
    if (subscribers.size() >= maxSubscribers)
        return false;

    subscribers.push_back ({ address, port, subscription, now });
    return true;
}

const std::vector<RelaySubscribers::Subscriber>& RelaySubscribers::alive (Clock::time_point now)
{
    std::erase_if (subscribers, [now] (const Subscriber& subscriber)
                   { return now - subscriber.renewed > StateRelay::subscriptionLife; });
    return subscribers;
}
