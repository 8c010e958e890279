#pragma once

#include "Globale module/Broadcast/StatePort.h"

#include <mutex>
#include <optional>
#include <string>

namespace lumora::test
{
/** The text one asynchronous receive of a state port hands over. */
struct HandedState
{
    std::mutex mutex;
    std::optional<std::string> text;

    StatePort::OnState receiver()
    {
        return [this] (std::string received)
        {
            const std::scoped_lock lock (mutex);
            text = std::move (received);
        };
    }

    std::optional<std::string> get()
    {
        const std::scoped_lock lock (mutex);
        return text;
    }
};
}
