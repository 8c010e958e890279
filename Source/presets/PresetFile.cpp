/*
 * Turns knob values into preset file text and back, builds the preset folder's path and checks
 * that a path lies inside that folder.
 */
#include "PresetFile.h"

#include "HostState.h"

namespace PresetFile
{
std::string makeText (const std::vector<float>& knobs)
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 5000;
    format.newLineChars = "\r\n";

    return makeKnobsDocument (knobs)->toString (format).toStdString();
}

std::unique_ptr<juce::XmlElement> parseText (const std::string& text)
{
    if (text.size() <= 1)
        return nullptr;

    // Only the exact tag "<Root>" is found; a Root written with attributes, such as "<Root
    // a="1">", gives nothing.
    const auto start = text.find ("<Root>");
    if (start == std::string::npos)
        return nullptr;

    return parseOutsideXml (std::string_view (text).substr (start));
}

juce::File presetRoot (const juce::File& documents, const std::string& maker, const std::string& product)
{
    return documents.getChildFile (juce::String (maker)).getChildFile ("Presets").getChildFile (juce::String (product));
}

bool isInsidePresetTree (const juce::File& root, const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    // "." and ".." steps could lead anywhere from a place inside the tree.
    for (const auto& step : juce::StringArray::fromTokens (path, "/\\", {}))
        if (step == "." || step == "..")
            return false;

    // A descendant at any depth counts; the root itself is not its own child.
    return juce::File (path).isAChildOf (root);
}
}
