#pragma once

namespace platform
{
/** How many processors this process may run on, at least 1. An affinity mask or a CPU set (a
    host's, a container's) may allow fewer than the machine has. */
unsigned usableProcessorCount() noexcept;
}
