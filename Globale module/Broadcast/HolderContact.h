#pragma once

#include "StateRelay.h"

#include "Globale module/GlobalData/StateSilence.h"

#include <chrono>
#include <optional>

/** What a process that hears a state port through another one knows of that holder: whether it
    answers, whether it could show that it is one of the user's own, and whether it took the
    subscription. From that, why no datagram of the process's units may be coming. Used by the
    port's thread alone; the times are given, so the reasoning is tested without sockets. */
class HolderContact
{
public:
    using Clock = std::chrono::steady_clock;

    /** The holder answers every subscription; after this long without one, or without anything
        else it passed on, it counts as quiet. */
    static constexpr std::chrono::milliseconds answerLife { 3 * StateRelay::renewal };

    /** A message tagged with the user's key: an answer, or a datagram passed on (no answer). */
    void believed (Clock::time_point now, std::optional<StateRelay::Answer> answer = std::nullopt);
    /** A message of the relay's shape whose tag is wrong, or a refusal of the subscription. */
    void notBelieved (Clock::time_point now);

    /** Anything the holder sent that this process believed, or the start when nothing came. */
    Clock::time_point lastBelieved() const noexcept { return latestBelieved.value_or (Clock::time_point {}); }

    /** Why nothing of the process's units may arrive through this holder at now. */
    StateSilence silence (Clock::time_point now) const noexcept;

private:
    std::optional<Clock::time_point> latestBelieved;
    std::optional<Clock::time_point> latestNotBelieved;
    StateRelay::Answer latestAnswer = StateRelay::Answer::taken;
};
