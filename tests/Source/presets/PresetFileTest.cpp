/*
 * Tests the preset file helpers against fixed examples. They check the exact text written for nine
 * knob values, which inputs parse into a Root element, and which paths count as inside the preset
 * folder. Each case table pairs an input with its expected outcome, so a new case is one more row.
 */
#include "Source/presets/PresetFile.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

TEST (PresetFile, WritesUtf8XmlWithCrLfAndNineKnobs)
{
    const auto text = PresetFile::makeText ({ 0.5f, 0.0f, 1.0f, 0.25f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f });

    // Values print in their shortest form, so 0.0f becomes 0 and 1.0f becomes 1. Every line ends
    // in CR LF, with a blank line after the declaration.
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<Root>\r\n  <Knob0>0.5</Knob0>\r\n  <Knob1>0</Knob1>\r\n  <Knob2>1</Knob2>\r\n  <Knob3>0.25</Knob3>\r\n"
               "  <Knob4>0.1</Knob4>\r\n  <Knob5>0.2</Knob5>\r\n  <Knob6>0.3</Knob6>\r\n  <Knob7>0.4</Knob7>\r\n"
               "  <Knob8>0.6</Knob8>\r\n</Root>\r\n");
}

TEST (PresetFile, ParsesFromTheFirstRootElementOn)
{
    // Text before the first <Root> is skipped, and an unknown element such as Hz60 inside it is
    // accepted. A missing closing tag, another root name, a lone "<" or empty input give null.
    const std::pair<std::string, bool> cases[] {
        { PresetFile::makeText ({ 0.5f }), true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Root><Knob0>0.5</Knob0><Hz60>1</Hz60></Root>", true },
        { "garbage before <Root><Knob0>1</Knob0></Root>", true },
        { "<Root attr=\"1\"><Knob0>1</Knob0></Root>", false }, // "<Root>" must stand as it is
        { "<Preset><Knob0>1</Knob0></Preset>", false },
        { "<Root><Knob0>1</Knob0>", false },
        { "<", false },
        { "", false },
    };

    for (const auto& [text, parses] : cases)
    {
        SCOPED_TRACE (text);
        const auto root = PresetFile::parseText (text);
        EXPECT_EQ (root != nullptr, parses);
        if (root != nullptr)
        {
            EXPECT_TRUE (root->hasTagName ("Root"));
        }
    }
}

TEST (PresetFile, KeepsPathsInsideThePresetTree)
{
    // A Documents folder in the system's own path form.
    const auto inDocuments = [] (juce::String relative)
    {
#if defined(_WIN32)
        return "C:\\Users\\user\\Documents\\" + relative.replaceCharacter ('/', '\\');
#else
        return "/home/user/Documents/" + relative;
#endif
    };

    // inDocuments("") ends in a separator, so dropping its last character yields the Documents
    // folder itself.
    const auto root = PresetFile::presetRoot (juce::File (inDocuments ("").dropLastCharacters (1)), "Quellmar", "LumoraRC");
    EXPECT_EQ (root.getFullPathName(), inDocuments ("Quellmar/Presets/LumoraRC"));

    // Only paths strictly below the root count. The root itself, "..", "." components, the
    // LumoraRCX sibling sharing its prefix, relative and empty paths are all rejected.
    const std::pair<juce::String, bool> cases[] {
        { inDocuments ("Quellmar/Presets/LumoraRC/Warm.fxb"), true },
        { inDocuments ("Quellmar/Presets/LumoraRC/Drums/Kick.fxb"), true },
        { inDocuments ("Quellmar/Presets/LumoraRC"), false },
        { inDocuments ("Quellmar/Presets/LumoraRC/../../../.bashrc"), false },
        { inDocuments ("Quellmar/Presets/LumoraRC/./Warm.fxb"), false },
        { inDocuments ("Quellmar/Presets/LumoraRCX/Warm.fxb"), false },
        { "Warm.fxb", false },
        { "/etc/passwd", false },
        { "", false },
    };
    for (auto [path, inside] : cases)
        EXPECT_EQ (PresetFile::isInsidePresetTree (root, path), inside) << path;
}
