#pragma once

namespace platform
{
/** Hands memory the process has freed back to the system where the allocator would keep it:
    large pictures decoded on several threads leave their temporary buffers in per-thread pools. */
void releaseFreedMemory() noexcept;
}
