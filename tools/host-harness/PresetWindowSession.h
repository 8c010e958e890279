#pragma once

#include "PluginChecks.h"

namespace lumora::harness
{
/** Opens the plug-in's window as a host does, in the X display of DISPLAY, beside a simulated unit
    in the runner's first unit namespace, and works the preset page as a user would, with xdotool:
    "Presets", a folder, a preset (the unit must receive its values), "Save" under a new name and
    a rename in place. Screenshots of each step go into the given folder (ImageMagick's import). */
void runPresetWindowSession (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& screenshots, CheckReport& report);

/** Makes Xlib safe for the threads of both copies of the framework in this process and keeps
    protocol errors (the framework's atoms without a window manager) from ending the program.
    Called before the framework touches the display. */
void prepareXlibForWindows();
}
