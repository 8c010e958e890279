/*
 * Tests the conversion between the plugin's values and the host's XML state. makeHostStateDocument
 * writes elements Knob0 onwards, then Deactivate and four switches. knobValueText and
 * parseKnobText convert single knob values. readRestoreSteps turns a state document into an
 * ordered list of steps, each flagged for applying and for validity, and countZeroKnobs counts
 * knobs stored as zero.
 */
#include "Source/presets/HostState.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <limits>

LUMORA_FAST_TESTS;

namespace
{
std::unique_ptr<juce::XmlElement> parse (const char* xml)
{
    return juce::XmlDocument::parse (xml);
}
}

TEST (HostState, WritesKnobsDeactivateAndSwitchesInOrder)
{
    HostStateValues values;
    // The NaN in the ninth knob is written as 0.
    values.knobs = { 0.5f, 0.0f, 1.0f, 0.25f, 0.1f, 0.0f, 0.0f, 0.75f, std::numeric_limits<float>::quiet_NaN() };
    values.deactivated = true;
    values.hz60 = 1;
    values.bypass = 1;

    const auto document = makeHostStateDocument (values);
    EXPECT_EQ (document->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<Root><Knob0>0.5</Knob0><Knob1>0</Knob1><Knob2>1</Knob2><Knob3>0.25</Knob3><Knob4>0.1</Knob4>"
               "<Knob5>0</Knob5><Knob6>0</Knob6><Knob7>0.75</Knob7><Knob8>0</Knob8><Deactivate>1</Deactivate>"
               "<Hz60>1</Hz60><Hz120>0</Hz120><EqComp>0</EqComp><Bypass>1</Bypass></Root>");
}

TEST (HostState, WritesNonFiniteKnobValuesAsZero)
{
    // NaN of either sign and both infinities all produce "0".
    for (float value : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        EXPECT_EQ (knobValueText (value), "0");
}

TEST (HostState, ReadsKnobTextsAsNumbers)
{
    // Surrounding whitespace and trailing text are tolerated, "nan" reads as zero, text without a
    // leading number gives no value, and a number too large for a float reads as infinity.
    const std::pair<const char*, std::optional<float>> cases[] {
        { "0.5", 0.5f }, { " 0.25 ", 0.25f }, { "nan", 0.0f }, { "-nan", 0.0f }, { "13", 13.0f }, { "-1", -1.0f }, { "0.5abc", 0.5f }, { "abc", std::nullopt }, { "", std::nullopt }, { "1e999", std::numeric_limits<float>::infinity() }
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ (parseKnobText (text), expected) << text;
}

TEST (HostState, ReadsRestoreStepsInDocumentOrder)
{
    // The document mixes valid, empty, unparsable, out-of-range and unknown elements in no fixed
    // order.
    const auto document = parse ("<Root><Bypass>1</Bypass><Knob0>0.5</Knob0><Deactivate>1</Deactivate><Hz60>0</Hz60>"
                                 "<Knob9>0.3</Knob9><Knob1></Knob1><Knob2>13</Knob2><AutoGain>1</AutoGain>"
                                 "<EqComp></EqComp><Knob3>abc</Knob3><Knob4>nan</Knob4><Hz120>yes</Hz120></Root>");

    using StepKind = RestoreStep::Kind;
    // Steps keep document order; Knob9, beyond the nine knobs, AutoGain and the empty EqComp
    // produce none. Switches are numbered after the nine knobs: Bypass 9, Hz60 10, Hz120 11.
    const struct
    {
        StepKind kind;
        int index;
        float value;
        bool invalid, apply;
    } expected[] {
        { StepKind::switchValue, 9, 1.0f, false, true },
        { StepKind::knobValue, 0, 0.5f, false, true },
        { StepKind::deactivate, 0, 0.0f, false, true },
        { StepKind::switchValue, 10, 0.0f, false, true },
        { StepKind::knobEmpty, 1, 0.0f, false, true },
        { StepKind::knobValue, 2, 1.0f, true, true }, // applied, clamped, but stops the upload
        { StepKind::knobValue, 3, 0.0f, true, false }, // no number at all: not applied
        { StepKind::knobValue, 4, 0.0f, false, true },
        { StepKind::switchValue, 11, 0.0f, false, true }, // any text but "1" switches off
    };

    const auto steps = readRestoreSteps (*document, 9, true);
    ASSERT_EQ (steps.size(), std::size (expected));
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (steps[i].kind, expected[i].kind);
        EXPECT_EQ (steps[i].index, expected[i].index);
        EXPECT_FLOAT_EQ (steps[i].value, expected[i].value);
        EXPECT_EQ (steps[i].invalid, expected[i].invalid);
        EXPECT_EQ (steps[i].apply, expected[i].apply);
    }

    // Presets never carry Deactivate, and "0" never switches it off.
    const auto presetSteps = readRestoreSteps (*document, 9, false);
    // Only the Deactivate step is dropped when reading a preset.
    EXPECT_EQ (presetSteps.size(), steps.size() - 1);
    EXPECT_TRUE (readRestoreSteps (*parse ("<Root><Deactivate>0</Deactivate></Root>"), 9, true).empty());
}

TEST (HostState, CountsZeroKnobsForTheEmptyPresetRule)
{
    const std::pair<const char*, int> cases[] {
        { "<Root><Knob0>0</Knob0><Knob1>0</Knob1><Knob2>0</Knob2><Knob3>0</Knob3><Knob4>0</Knob4><Knob5>0</Knob5>"
          "<Knob6>0</Knob6><Knob7>0</Knob7><Knob8>0</Knob8></Root>",
          9 },
        { "<Root><Knob0>0</Knob0><Knob1>-1</Knob1><Knob2>0.5</Knob2><Knob3></Knob3><Knob4>x</Knob4><Knob9>0</Knob9></Root>", 2 },
        { "<Root><Other>0</Other></Root>", 0 },
    };
    // Knob9 lies beyond the nine knobs and is not counted, and a document without knob elements
    // counts zero.
    for (auto [xml, count] : cases)
        EXPECT_EQ (countZeroKnobs (*parse (xml), 9), count) << xml;
}
