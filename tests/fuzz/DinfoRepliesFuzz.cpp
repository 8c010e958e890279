// "/dinfo" replies: identity, MAC address, firmware version and name of the unit.
#include "Globale module/TCPIP/UnitReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// Aborts when a value is longer than `longest` or reaches outside the memory of the reply, so
// every reader must return a view into the reply itself.
void checkInside (std::string_view reply, const std::optional<std::string_view>& value, std::size_t longest)
{
    if (value && (value->size() > longest || value->data() < reply.data() || value->data() + value->size() > reply.data() + reply.size()))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply (reinterpret_cast<const char*> (data), size);

    // Its result is ignored; the call only has to survive any input.
    UnitReplies::isErrorPage (reply);
    // The limits are 10, 17, 7 and 30 characters, in that order.
    checkInside (reply, UnitReplies::readSerialNumber (reply), 10);
    checkInside (reply, UnitReplies::readMacAddress (reply), 17);
    checkInside (reply, UnitReplies::readFirmwareText (reply), 7);
    checkInside (reply, UnitReplies::readDeviceName (reply), 30);
    return 0;
}
