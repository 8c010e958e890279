/*
 * Keeps one silence spell as a start time and two flags. restart and heard reset all three;
 * testDue and unitAnswers each return true once per spell, after silenceToTell has passed.
 */
#include "StateSilenceWatch.h"

void StateSilenceWatch::restart (Clock::time_point now) noexcept
{
    since = now;
    testAsked = false;
    told = false;
}

bool StateSilenceWatch::heard (Clock::time_point now) noexcept
{
    // Read before restart clears it, so the caller learns whether a silence it had told of has
    // just ended.
    const bool wasTold = told;
    restart (now);
    return wasTold;
}

bool StateSilenceWatch::isLongEnough (Clock::time_point now) noexcept
{
    // Until anything was heard or restarted, the silence counts from the first empty receive.
    if (! since.has_value())
        since = now;
    return now - *since >= silenceToTell;
}

bool StateSilenceWatch::testDue (Clock::time_point now) noexcept
{
    if (told || testAsked || ! isLongEnough (now))
        return false;

    testAsked = true;
    return true;
}

bool StateSilenceWatch::unitAnswers (Clock::time_point now) noexcept
{
    if (told || ! isLongEnough (now))
        return false;

    told = true;
    return true;
}
