#include "KnobRequest.h"

#include "KnobMap.h"

#include "Globale module/Load&Safe/StringConversions.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
/** A value as FloatToString writes it, but never in exponent form, which the unit cannot read:
    1e-05 goes as 0.00001 and 1.23457e+06 as 1234567. */
std::string plainNumber (float value)
{
    if (! std::isfinite (value))
        return "0";

    auto text = FloatToString (value);
    if (text.find ('e') == std::string::npos)
        return text;

    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (6) << value;
    text = stream.str();

    // Six decimals are enough for the unit's ranges; the zeros behind the last digit go.
    text.erase (text.find_last_not_of ('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}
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
        request += i == 0 ? plainNumber (pairs[i].unitValue) : IntToString (FloatToIntTruncated (pairs[i].unitValue));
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

    for (size_t i = 0; i < knobValues.size(); ++i)
        request += IntToString (KnobMap::controlOf[i]) + "/" + plainNumber (knobValues[i] * 255.0f) + "/";

    return request;
}
