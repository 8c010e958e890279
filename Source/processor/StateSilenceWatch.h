#pragma once

#include <chrono>
#include <optional>

/** Tells when an instance has heard no state from its unit long enough, while the unit answers, to
    say so, once a spell; and when the state comes again. The times are given, so the rule is
    tested without a clock. Not thread-safe: its owner locks. */
class StateSilenceWatch
{
public:
    using Clock = std::chrono::steady_clock;

    /** Silence shorter than this is nothing to tell: a receive can miss a datagram or two. */
    static constexpr std::chrono::milliseconds silenceToTell { 3000 };

    /** The silence of a new unit, or of a unit connected again, counts from now; nothing is told. */
    void restart (Clock::time_point now) noexcept;

    /** State came: the silence ends. True when it had been told, so the telling ends too. */
    bool heard (Clock::time_point now) noexcept;

    /** A receive brought nothing. True the first time in a spell that the silence is long enough
        to tell: a connection test should run now, rather than at the next count. */
    bool testDue (Clock::time_point now) noexcept;

    /** A connection test found the unit answering. True the first time in a spell that the silence
        is long enough to tell: it is to be told now. */
    bool unitAnswers (Clock::time_point now) noexcept;

    bool isTold() const noexcept { return told; }

private:
    bool isLongEnough (Clock::time_point now) noexcept;

    std::optional<Clock::time_point> since;
    bool testAsked = false;
    bool told = false;
};
