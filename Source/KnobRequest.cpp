/*
 * Builds "/knob?" paths as flat runs of control and value numbers joined by "/". They come from a
 * list of pairs, a lone brightness value, or six knob values scaled by 255.
 */
#include "KnobRequest.h"

#include "KnobMap.h"

#include "Globale module/Load&Safe/StringConversions.h"

std::string buildKnobRequest (const std::vector<KnobPair>& pairs)
{
    if (pairs.empty())
        return {};

    std::string request = "/knob?";

    for (size_t i = 0; i < pairs.size(); ++i)
    {
        if (i > 0)
            request += "/";

        request += IntToString (pairs[i].control) + "/";
        // Only the first pair keeps its fraction. For pairs (3, 0.5) and (7, 12.9) the path is
        // "/knob?3/" plus 0.5 as float text, then "/7/12".
        request += i == 0 ? FloatToString (pairs[i].unitValue) : IntToString (FloatToIntTruncated (pairs[i].unitValue));
    }

    return request;
}

std::string buildBrightnessRequest (float brightness)
{
    return "/knob?" + IntToString (KnobMap::brightnessControl) + "/" + IntToString (FloatToIntTruncated (brightness));
}

std::string buildResendRequest (const std::array<float, 6>& knobValues)
{
    std::string request = "/knob?";

    // Every pair, the last included, ends in "/".
    for (size_t i = 0; i < knobValues.size(); ++i)
        request += IntToString (KnobMap::controlOf[i]) + "/" + FloatToString (knobValues[i] * 255.0f) + "/";

    return request;
}
