#include "platform/MessageLoopTimer.h"

namespace platform
{
// A window timer on the host's message thread would tick at the system's 15.6 ms steps, which moves
// a 40 ms period by up to 7 ms; the clock's own thread keeps it exact there.
std::unique_ptr<MessageLoopTimer> MessageLoopTimer::create (std::function<void()>)
{
    return nullptr;
}
}
