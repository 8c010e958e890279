#pragma once

#include "StateRelay.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

/** The processes a state port's holder passes its datagrams on to: loopback sockets whose
    subscriptions were tagged with the user's key, each with the units it wants, kept until its
    subscription's life has passed without a renewal. Used by the port's thread alone. */
class RelaySubscribers
{
public:
    using Clock = std::chrono::steady_clock;

    /** More than a machine runs plug-in processes of one user; only they can subscribe. */
    static constexpr std::size_t maxSubscribers = 64;

    struct Subscriber
    {
        platform::Ipv4Address address = 0;
        std::uint16_t port = 0;
        StateRelay::Subscription subscription;
        Clock::time_point renewed;
    };

    /** Notes a confirmed subscription (new or renewed) from the sender. Only a loopback sender is
        taken: datagrams never go to another machine. False when it was not taken. */
    bool renew (platform::Ipv4Address address, std::uint16_t port, const StateRelay::Subscription& subscription, Clock::time_point now);

    /** The subscribers whose subscription is alive at now; the others are dropped. */
    const std::vector<Subscriber>& alive (Clock::time_point now);

private:
    std::vector<Subscriber> subscribers;
};
