#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/** Preset files: UTF-8 XML with CR LF line ends and a "Root" element holding Knob0..Knob8. */
namespace PresetFile
{
/** The whole text of a preset file for these knob values. */
std::string makeText (const std::vector<float>& knobs);

/** The "Root" element of a preset file's text: everything from the first "<Root>" on is parsed, so
    whatever precedes it (the XML declaration) is skipped. Nothing for a text of at most one
    character, without "<Root>", or that does not parse. */
std::unique_ptr<juce::XmlElement> parseText (const std::string& text);

/** The folder that holds every preset: Documents/<maker>/Presets/<product>. */
juce::File presetRoot (const juce::File& documents, const std::string& maker, const std::string& product);

/** True when path names a place inside the preset tree (the root itself excluded). Relative paths
    and paths with "." or ".." steps are refused. */
bool isInsidePresetTree (const juce::File& root, const juce::String& path);
}
