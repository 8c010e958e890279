#include "KnobRequest.h"

#include "KnobMap.h"

#include "Globale module/Load&Safe/StringConversions.h"

#include <cmath>
#include <limits>

int truncateForRequest (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    constexpr auto lowest = static_cast<float> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<float> (std::numeric_limits<int>::max());

    if (value <= lowest)
        return std::numeric_limits<int>::min();
    if (value >= highest)
        return std::numeric_limits<int>::max();

    return static_cast<int> (value);
}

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
        request += i == 0 ? FloatToString (pairs[i].unitValue) : IntToString (truncateForRequest (pairs[i].unitValue));
    }

    return request;
}

std::string buildBrightnessRequest (float brightness)
{
    return "/knob?" + IntToString (KnobMap::brightnessControl) + "/" + IntToString (truncateForRequest (brightness));
}

std::string buildResendRequest (const std::array<float, 6>& knobValues)
{
    std::string request = "/knob?";

    for (size_t i = 0; i < knobValues.size(); ++i)
        request += IntToString (KnobMap::controlOf[i]) + "/" + FloatToString (knobValues[i] * 255.0f) + "/";

    return request;
}
