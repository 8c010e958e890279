// The firmware version text of "/dinfo".
#include "Globale module/TCPIP/UnitReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply (reinterpret_cast<const char*> (data), size);

    // Both as a whole reply and as a bare version text.
    if (const auto version = UnitReplies::readFirmwareText (reply))
        UnitReplies::firmwareNumber (*version);

    const auto number = UnitReplies::firmwareNumber (reply);
    if (size < 4 && number)
        std::abort();

    return 0;
}
