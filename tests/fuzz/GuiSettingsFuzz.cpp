// "GuiSettings.txt" as the settings loader reads it.
#include "Globale module/Load&Safe/GuiSettingsText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    const auto read = readGuiSettingsText (text);

    // Written as a negation so that a NaN size, which fails both comparisons, also aborts.
    if (read.size.has_value() && ! (*read.size >= minimumSize && *read.size <= maximumSize))
        std::abort();
    // The knob resolution has no optional, so it must lie within its bounds even when the text
    // gives none.
    if (read.knobResolution < minimumKnobResolution || read.knobResolution > maximumKnobResolution)
        std::abort();
    if (read.fps.has_value() && (*read.fps < minimumFps || *read.fps > maximumFps))
        std::abort();
    if (! read.serial.empty() && (read.serial.data() < text.data() || read.serial.data() + read.serial.size() > text.data() + text.size()))
        std::abort();

    // What the loader writes back from these values reads back the same.
    GuiSettingsValues values;
    // Absent values fall back to 0.1f and 30, so the written text always holds a size and an fps.
    values.size = read.size.value_or (0.1f);
    values.knobResolution = static_cast<float> (read.knobResolution);
    values.serial = std::string (read.serial);
    values.fps = read.fps.value_or (30);
    values.zeroPreset = read.zeroPreset;

    const auto again = readGuiSettingsText (makeGuiSettingsText (values));
    // Knob resolution and zero preset must match the first read, and fps must match the value
    // written; the size only has to be present, not equal.
    if (again.knobResolution != read.knobResolution || again.fps != values.fps || again.zeroPreset != read.zeroPreset || ! again.size.has_value())
        std::abort();

    return 0;
}
