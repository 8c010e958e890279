// The unit's state message, from "/info" and from its state datagrams.
#include "Source/unit/StateMessage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto message = parseStateMessage (std::string_view (reinterpret_cast<const char*> (data), size));

    for (const auto& row : message.rows)
        for (const auto value : row)
            if (! std::isfinite (value))
                std::abort();

    return 0;
}
