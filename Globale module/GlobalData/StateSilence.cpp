/*
 * Puts a StateSilence reason and its port into words for the log and the window's notice. A value
 * of none gives an empty text from both functions.
 */
#include "StateSilence.h"

juce::String describeStateSilence (StateSilence silence, int port)
{
    const auto onPort = "UDP port " + juce::String (port);
    switch (silence)
    {
        case StateSilence::none:
            return {};
        case StateSilence::nothingArrives:
            return "nothing arrives on " + onPort;
        case StateSilence::portHeldByAnotherProgram:
            return "another program holds " + onPort;
        case StateSilence::portHolderNotBelieved:
            return "a program that could not be verified holds " + onPort;
        case StateSilence::portHolderSilent:
            return "the plug-in holding " + onPort + " does not answer";
        case StateSilence::portHolderFull:
            return "too many plug-ins share " + onPort;
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer; like
    // none, it answers empty.
    return {};
}

juce::String stateSilenceNotice (StateSilence silence, int port)
{
    // Checked here so that the prefix never appears alone with an empty reason.
    if (silence == StateSilence::none)
        return {};
    return "Changes made on the unit can't reach this plug-in: " + describeStateSilence (silence, port);
}
