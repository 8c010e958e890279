// Preset files as the preset loader reads them.
#include "XmlReaderChecks.h"

#include "Source/presets/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto root = PresetFile::parseText (std::string (reinterpret_cast<const char*> (data), size)))
        lumora::fuzz::checkRestoreSteps (*root, false);

    return 0;
}
