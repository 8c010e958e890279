#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace lumora::vst3
{
/** What the framework's VST3 state reader is given for this data from a host, or nothing when the
    reader would walk outside it. Accepted are a bare processor state, a "VstW" or "CcnK" container
    whose headers and chunk-size field lie inside the data, and a "VST3" preset file whose chunk list
    and "Comp" entries do. The processor gets the smaller of a container's chunk size and the bytes
    that follow the field, so the field is replaced by that count: the reader reads it as a signed
    number and would take a size beyond 2 GB as negative. The framework's private trailer at the end
    of the chunk it gets must fit too. The reader itself checks none of this. */
std::optional<std::vector<unsigned char>> readableState (const void* data, std::size_t size);
}
