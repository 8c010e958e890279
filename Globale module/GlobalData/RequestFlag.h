#pragma once

#include <atomic>

/** A one-shot request between threads. The producer writes the value it announces first and then
    raises the flag; the consumer takes it, which tests and clears in one step, so a request raised
    twice before it is taken is served once. */
class RequestFlag
{
public:
    void raise() noexcept { flag.store (true, std::memory_order_release); }
    void clear() noexcept { flag.store (false, std::memory_order_release); }

    /** True when the flag was raised; it is clear afterwards. */
    bool take() noexcept { return flag.exchange (false, std::memory_order_acq_rel); }

    bool isRaised() const noexcept { return flag.load (std::memory_order_acquire); }

private:
    std::atomic<bool> flag { false };
};
