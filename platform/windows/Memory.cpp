#include "platform/Memory.h"

#include <malloc.h>

namespace platform
{
void releaseFreedMemory() noexcept
{
    // The C runtime's heap keeps freed blocks; this hands the unused ones back to Windows.
    _heapmin();
}
}
