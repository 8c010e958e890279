/*
 * Asks malloc to return freed heap memory to the system.
 */
#include "platform/Memory.h"

#include <malloc.h>

namespace platform
{
void releaseFreedMemory() noexcept
{
    malloc_trim (0);
}
}
