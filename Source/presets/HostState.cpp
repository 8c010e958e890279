/*
 * Builds the XML the host stores for the plug-in and reads such XML back: readHostStateBlock
 * checks header and length, and parseOutsideXml refuses processing instructions inside the
 * document and decodes the bytes with decodeOutsideText. readRestoreSteps then turns the children
 * into steps in document order, and countZeroKnobs reads the same knob children to spot an empty
 * preset.
 */
#include "HostState.h"

#include "Source/unit/KnobMap.h"

#include "Globale module/Load&Safe/StringConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
const juce::String knobPrefix ("Knob");

struct SwitchChild
{
    const char* name;
    int index;
};

// The tag names of the switch children and the knob-map index each one sets.
constexpr SwitchChild switchChildren[] {
    { "Hz60", KnobMap::hz60Index },
    { "Hz120", KnobMap::hz120Index },
    { "EqComp", KnobMap::eqCompIndex },
    { "Bypass", KnobMap::bypassIndex },
};

// Each generated name is compared in turn, so only the exact form matches: with knobCount 9,
// "Knob3" gives 3, while "Knob03" and "Knob9" give nothing.
std::optional<int> knobIndexOf (const juce::String& tagName, int knobCount)
{
    for (int j = 0; j < knobCount; ++j)
        if (tagName == knobPrefix + juce::String (j))
            return j;
    return std::nullopt;
}
}

juce::String knobValueText (float value)
{
    return std::isfinite (value) ? juce::String (FloatToString (value)) : juce::String ("0");
}

std::optional<float> parseKnobText (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    float value = 0.0f;
    // from_chars reads the number at the start and ignores what follows: "0.5abc" gives 0.5, while
    // "+1" or "abc" read nothing.
    const auto [end, error] = std::from_chars (trimmed.data(), trimmed.data() + trimmed.size(), value);

    if (trimmed.empty() || end == trimmed.data())
        return std::nullopt;

    // A number beyond float range, such as "1e50", comes back as an infinity with the sign of the
    // text.
    if (error == std::errc::result_out_of_range)
        return trimmed.front() == '-' ? -HUGE_VALF : HUGE_VALF;

    if (error != std::errc())
        return std::nullopt;

    // "nan" parses successfully and is turned into 0, so callers only see ordinary numbers or
    // infinities.
    return std::isnan (value) ? 0.0f : value;
}

juce::String decodeOutsideText (std::string_view bytes)
{
    std::string text;
    text.reserve (bytes.size());

    for (std::size_t i = 0; i < bytes.size();)
    {
        const auto byteAt = [&] (std::size_t k)
        { return static_cast<unsigned char> (bytes[i + k]); };
        const auto lead = byteAt (0);

        // The sequence length a lead byte announces; 0 for a byte that cannot start one.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2
                                                 : lead >= 0xe0 && lead <= 0xef   ? 3
                                                 : lead >= 0xf0 && lead <= 0xf4   ? 4
                                                                                  : 0;
        // The whole sequence must lie inside the bytes; this also keeps byteAt from reading past
        // the end in the checks below.
        bool valid = length != 0 && length <= bytes.size() - i;

        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (byteAt (k) & 0xc0) == 0x80;

        // No overlong forms, no surrogates, nothing above U+10FFFF.
        if (valid && length > 2)
            valid = ! ((lead == 0xe0 && byteAt (1) < 0xa0) || (lead == 0xed && byteAt (1) > 0x9f)
                       || (lead == 0xf0 && byteAt (1) < 0x90) || (lead == 0xf4 && byteAt (1) > 0x8f));

        if (valid)
        {
            text.append (bytes.substr (i, length));
            i += length;
        }
        else
        {
            // An invalid or cut-off sequence costs only its first byte: the bytes after it are
            // examined again as possible lead bytes.
            text.append ("\xef\xbf\xbd");
            ++i;
        }
    }

    const auto usable = std::min (text.size(), static_cast<std::size_t> (std::numeric_limits<int>::max()));
    return juce::String::fromUTF8 (text.data(), static_cast<int> (usable));
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (std::string_view bytes)
{
    // The document element starts at the first "<" that opens neither a declaration nor a comment.
    auto element = bytes.find ('<');
    // For example, "<?xml ...?><!-- c --><Root>" skips two openings and stops at "<Root>".
    while (element != std::string_view::npos && element + 1 < bytes.size() && (bytes[element + 1] == '?' || bytes[element + 1] == '!'))
        element = bytes.find ('<', element + 1);

    // A "<?" anywhere from the document element on rejects the whole text.
    if (element != std::string_view::npos && bytes.find ("<?", element) != std::string_view::npos)
        return nullptr;

    return juce::parseXML (decodeOutsideText (bytes));
}

std::unique_ptr<juce::XmlElement> readHostStateBlock (const void* data, std::size_t size)
{
    constexpr std::size_t headerSize = 8;
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || size <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;

    // A length with its top bit set is no length.
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    // Zero, or a length read as negative because its top bit is set, gives nothing.
    if (length <= 0)
        return nullptr;

    // A length longer than what follows the header is cut to the bytes present: length 100 with 40
    // bytes after the header parses 40.
    const auto textSize = std::min (size - headerSize, static_cast<std::size_t> (length));
    return parseOutsideXml (std::string_view (bytes + headerSize, textSize));
}

std::unique_ptr<juce::XmlElement> makeKnobsDocument (const std::vector<float>& knobs)
{
    auto root = std::make_unique<juce::XmlElement> ("Root");

    for (size_t j = 0; j < knobs.size(); ++j)
        root->createNewChildElement (knobPrefix + juce::String (static_cast<int> (j)))->addTextElement (knobValueText (knobs[j]));

    return root;
}

std::unique_ptr<juce::XmlElement> makeHostStateDocument (const HostStateValues& values)
{
    auto root = makeKnobsDocument (values.knobs);

    // The switches follow the knobs, so a restore from this document sets the knobs first.
    root->createNewChildElement ("Deactivate")->addTextElement (values.deactivated ? "1" : "0");
    root->createNewChildElement ("Hz60")->addTextElement (IntToString (values.hz60));
    root->createNewChildElement ("Hz120")->addTextElement (IntToString (values.hz120));
    root->createNewChildElement ("EqComp")->addTextElement (IntToString (values.eqComp));
    root->createNewChildElement ("Bypass")->addTextElement (IntToString (values.bypass));
    return root;
}

std::vector<RestoreStep> readRestoreSteps (const juce::XmlElement& root, int knobCount, bool withDeactivate)
{
    std::vector<RestoreStep> steps;

    for (const auto* child : root.getChildIterator())
    {
        const auto name = child->getTagName();
        const auto text = child->getAllSubText();

        if (name == "Deactivate")
        {
            // Only the exact text "1" deactivates, and only when asked for; preset files read with
            // withDeactivate false ignore it.
            if (withDeactivate && text == "1")
                steps.push_back ({ RestoreStep::Kind::deactivate });
            continue;
        }

        if (const auto* sw = std::find_if (std::begin (switchChildren), std::end (switchChildren), [&] (const auto& s)
                                           { return name == s.name; });
            sw != std::end (switchChildren))
        {
            if (text.isNotEmpty())
                steps.push_back ({ RestoreStep::Kind::switchValue, sw->index, text == "1" ? 1.0f : 0.0f });
            continue;
        }

        const auto knob = knobIndexOf (name, knobCount);
        if (! knob.has_value())
            continue;

        if (text.isEmpty())
        {
            steps.push_back ({ RestoreStep::Kind::knobEmpty, *knob });
            continue;
        }

        RestoreStep step { RestoreStep::Kind::knobValue, *knob };
        if (const auto value = parseKnobText (text))
        {
            // A number outside 0..12 is marked but still applied after clamping: "15" gives value
            // 1 and invalid, "-0.5" gives 0 and invalid, "0.7" gives 0.7.
            step.invalid = *value < 0.0f || *value > largestValidKnobText;
            step.value = juce::jlimit (0.0f, 1.0f, *value);
        }
        else
        {
            step.invalid = true;
            step.apply = false;
        }
        // Every matched child adds a step, so a repeated Knob tag gives two steps in document
        // order.
        steps.push_back (step);
    }

    return steps;
}

int countZeroKnobs (const juce::XmlElement& root, int knobCount)
{
    int count = 0;

    for (const auto* child : root.getChildIterator())
    {
        if (! knobIndexOf (child->getTagName(), knobCount).has_value())
            continue;

        const auto text = child->getAllSubText();
        // Empty text and text with no number are not counted; "0", "-3" and "nan" (read as 0) are.
        if (const auto value = parseKnobText (text); text.isNotEmpty() && value.has_value() && *value <= 0.0f)
            ++count;
    }

    return count;
}
