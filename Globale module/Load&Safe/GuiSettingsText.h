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

// The ranges the preferences window allows; values read from the file are clamped to them.
constexpr float minimumSize = 0.0f;
constexpr float maximumSize = 5.0f;
constexpr int minimumKnobResolution = 0; // what the default resolution is written as
constexpr int maximumKnobResolution = 1000;
constexpr int minimumFps = 1;
constexpr int maximumFps = 120;

/** A finite decimal number at the start of the value (leading blanks allowed), clamped to the size
    range; nothing when the value starts with no such number. */
std::optional<float> parseSizeValue (std::string_view value) noexcept;

/** The value read as StringToInt reads it (no number reads as 0), clamped to the resolution range. */
int parseKnobResolutionValue (std::string_view value) noexcept;

/** The whole number at the start of the value (leading blanks and a sign allowed), clamped to the
    frame-rate range; nothing when the value starts with no number. */
std::optional<int> parseFpsValue (std::string_view value) noexcept;

/** Ignoring empty presets stays on unless the value is exactly "0". */
bool parseZeroPresetValue (std::string_view value) noexcept;

/** What a "GuiSettings.txt" text asks for, every number within the preferences window's range. */
struct GuiSettingsRead
{
    std::optional<float> size; // nothing: not a number, the current size stays
    int knobResolution = 0;
    std::string_view serial; // a part of the text read
    std::optional<int> fps; // nothing: empty or not a number, the current rate stays
    bool zeroPreset = true;
};

GuiSettingsRead readGuiSettingsText (std::string_view text) noexcept;
