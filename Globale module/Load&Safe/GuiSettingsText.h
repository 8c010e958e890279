#pragma once

#include <optional>
#include <string>
#include <string_view>

/** The preferences as "GuiSettings.txt" carries them. */
struct GuiSettingsValues
{
    float size = 0.1f;
    float knobResolution = 0.001f;
    std::string serial;
    int fps = 30;
    bool zeroPreset = true;
    bool monoMode = false;
};

/** The six lines "Size", "Knob Resolution", "Serial", "FPS", "ZeroPreset" and "MonoMode", each
    "<key> = <value>;" and a line end. Characters of the serial that would end its value early
    (";", "=", line ends) are left out, so a strange serial cannot shift the lines after it. */
std::string makeGuiSettingsText (const GuiSettingsValues& values);

/** The first five values of the file, taken by position; the keys are not compared. A value whose
    line has no ";" is empty; so is one whose "=" is missing or stands behind its ";". */
struct GuiSettingsFields
{
    std::string_view size, knobResolution, serial, fps, zeroPreset;
};

GuiSettingsFields splitGuiSettingsText (std::string_view text) noexcept;

/** A finite decimal number at the start of the value (leading blanks allowed), else nothing. */
std::optional<float> parseSizeValue (std::string_view value) noexcept;

/** A frame rate the editor can run at (1..240), else nothing. */
std::optional<int> parseFpsValue (std::string_view value) noexcept;

/** Ignoring empty presets stays on unless the value is exactly "0". */
bool parseZeroPresetValue (std::string_view value) noexcept;

constexpr int minimumFps = 1;
constexpr int maximumFps = 240;
