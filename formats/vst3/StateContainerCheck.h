#pragma once

#include <cstddef>

namespace lumora::vst3
{
/** True when the framework's VST3 state reader can walk this data from a host without reading
    outside it: a bare processor state, a "VstW" or "CcnK" container whose headers, chunk-size field
    and chunk lie inside the data, or a "VST3" preset file whose chunk list and "Comp" entries do.
    The framework's private trailer at the end of a chunk must fit too. The reader itself checks
    none of this, so data that fails here is refused before it sees it. */
bool isRestorableState (const void* data, std::size_t size) noexcept;
}
