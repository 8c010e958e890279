/*
 * Counts processors this process may use: set bits of its affinity mask, else the hardware count.
 */
#include "platform/Processors.h"

#include <algorithm>
#include <bit>
#include <thread>
#include <windows.h>

namespace platform
{
unsigned usableProcessorCount() noexcept
{
    DWORD_PTR allowed = 0, present = 0;
    if (::GetProcessAffinityMask (::GetCurrentProcess(), &allowed, &present) && allowed != 0)
        return static_cast<unsigned> (std::popcount (static_cast<unsigned long long> (allowed)));

    // Never below one, even when the count is unknown.
    return std::max (1u, std::thread::hardware_concurrency());
}
}
