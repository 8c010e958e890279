#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

/** The plug-in's settings as the host stores them with its project: a "Root" element with the
    children Knob0..Knob8 (values 0..1), "Deactivate", "Hz60", "Hz120", "EqComp" and "Bypass", each
    holding its value as text. Preset files use the same children, without "Deactivate". */
struct HostStateValues
{
    std::vector<float> knobs;
    bool deactivated = false;
    int hz60 = 0, hz120 = 0, eqComp = 0, bypass = 0;
};

std::unique_ptr<juce::XmlElement> makeHostStateDocument (const HostStateValues& values);

/** Outside bytes as text: whole, valid UTF-8 sequences are kept, every other byte becomes U+FFFD.
    The framework's string functions trust each lead byte of a sequence and would step past the
    end of one that is cut off, so no outside text reaches them undecoded. */
juce::String decodeOutsideText (std::string_view bytes);

/** The document in outside bytes (decoded as decodeOutsideText does), or nothing when they hold
    none. Text with a processing instruction ("<?") inside the document is refused: the framework's
    reader never ends on one that text follows, and the plug-in writes none there. */
std::unique_ptr<juce::XmlElement> parseOutsideXml (std::string_view bytes);

/** The document of a host-state block as the framework's copyXmlToBinary writes it: "VC2!", the
    text's length (32 bits, little-endian), the text and a zero byte. Any size and content is safe;
    nothing for a block that is not of this form or whose text does not parse. */
std::unique_ptr<juce::XmlElement> readHostStateBlock (const void* data, std::size_t size);

/** "Root" with Knob0..KnobN only, as preset files carry it. */
std::unique_ptr<juce::XmlElement> makeKnobsDocument (const std::vector<float>& knobs);

/** A knob value as text; a value that is not a finite number is written as "0". */
juce::String knobValueText (float value);

/** One thing a restored state or preset asks for, in document order. */
struct RestoreStep
{
    enum class Kind
    {
        deactivate, // "Deactivate" with the text "1"
        switchValue, // "Hz60", "Hz120", "EqComp" or "Bypass" with a text: index 10, 11, 12 or 9
        knobEmpty, // "Knob<j>" with no text
        knobValue // "Knob<j>" with a text; value is clamped to 0..1
    };

    Kind kind;
    int index = 0;
    float value = 0.0f;
    bool invalid = false; // a knob text outside 0..12 (still applied) or no number at all (not applied)
    bool apply = true;
};

/** Reads the children of a state or preset document. Children it does not know change nothing. */
std::vector<RestoreStep> readRestoreSteps (const juce::XmlElement& root, int knobCount, bool withDeactivate);

/** How many "Knob<j>" children hold a number of 0 or less: a state of six or more of them is an
    empty preset that the host sends, and is ignored while ignoring empty presets is on. */
int countZeroKnobs (const juce::XmlElement& root, int knobCount);

/** A knob text as a number: the number it starts with (after blanks), "nan" reading as 0 and a
    number too large for a float as an infinity; nothing when the text starts with no number. */
std::optional<float> parseKnobText (const juce::String& text);

constexpr int zeroPresetKnobCount = 6;
constexpr float largestValidKnobText = 12.0f;
