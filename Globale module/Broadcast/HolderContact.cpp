/*
 * Works out from the times a holder's messages were believed or not believed why no state datagram
 * reaches the process; callers record each event and ask silence with the current time.
 */
#include "HolderContact.h"

void HolderContact::believed (Clock::time_point now, std::optional<StateRelay::Answer> answer)
{
    latestBelieved = now;
    if (answer.has_value())
        latestAnswer = *answer;
}

void HolderContact::notBelieved (Clock::time_point now)
{
    latestNotBelieved = now;
}

StateSilence HolderContact::silence (Clock::time_point now) const noexcept
{
    // A believed message within answerLife decides first, and only a latest answer of full reports
    // the holder as full.
    if (latestBelieved.has_value() && now - *latestBelieved <= answerLife)
        return latestAnswer == StateRelay::Answer::full ? StateSilence::portHolderFull : StateSilence::nothingArrives;

    // The latest word decides: a holder we believed may have gone, and another taken the port.
    if (latestNotBelieved.has_value() && (! latestBelieved.has_value() || *latestNotBelieved > *latestBelieved))
        return StateSilence::portHolderNotBelieved;

    if (latestBelieved.has_value())
        return StateSilence::portHolderSilent;

    return StateSilence::portHeldByAnotherProgram;
}
