// Datagrams on the relay's loopback sockets: any process of the machine may send to them.
#include "Globale module/Broadcast/StateRelay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace
{
/** The key, session and link the seeds in tests/fixtures/relay were made with. */
struct Seeds
{
    StateRelay::Key key {};
    StateRelay::Session session {};
    StateRelay::Link link { 4030, 40000 };

    Seeds()
    {
        std::iota (key.begin(), key.end(), std::uint8_t (0));
        std::iota (session.begin(), session.end(), std::uint8_t (0xa0));
    }
};
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const Seeds seeds;
    const std::string_view datagram (reinterpret_cast<const char*> (data), size);

    // Whatever is taken lies inside the datagram, and writes back to the very same bytes.
    if (const auto relayed = StateRelay::unwrap (seeds.key, seeds.link, seeds.session, datagram))
    {
        if (relayed->datagram.data() != datagram.data() + StateRelay::passedOnHeaderSize
            || relayed->datagram.size() != size - StateRelay::passedOnHeaderSize
            || StateRelay::wrap (seeds.key, seeds.link, seeds.session, relayed->sender, relayed->senderPort, relayed->datagram) != datagram)
            std::abort();
    }

    if (const auto subscription = StateRelay::readSubscription (seeds.key, seeds.link, datagram))
        if (subscription->unitCount > StateRelay::maxUnits || StateRelay::writeSubscription (seeds.key, seeds.link, *subscription) != datagram)
            std::abort();

    if (const auto answer = StateRelay::readAnswer (seeds.key, seeds.link, seeds.session, datagram))
        if (StateRelay::writeAnswer (seeds.key, seeds.link, seeds.session, *answer) != datagram)
            std::abort();

    StateRelay::isRelayMessage (datagram);
    return 0;
}
