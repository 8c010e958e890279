// The state block a host hands back (a VST2 chunk reaches it unchecked) and its XML reader.
#include "XmlReaderChecks.h"

#include "Source/presets/HostState.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto root = readHostStateBlock (data, size))
        lumora::fuzz::checkRestoreSteps (*root, true);

    lumora::fuzz::checkDecodedText (decodeOutsideText (std::string_view (reinterpret_cast<const char*> (data), size)));
    return 0;
}
