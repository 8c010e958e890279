#pragma once

#include "StateRelay.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The key of the state ports' relay: 32 random bytes in a file that only the user can read, made
    by the first of the user's processes that needs it. A process that can read it runs as the
    user (or as the system's administrator), so a holder or subscriber that tags its messages with
    it is one of the user's own. */
namespace RelayKey
{
/** Where the key lives: <local app data>/Quellmar/LumoraRC/StateRelay.key. */
std::optional<juce::File> file();

/** The key from the file, made first when there is none. A file that others could read, or that
    holds no key, is replaced by a new one: what others may know is no key. Nothing when no key can
    be read or made (no folder for it, no random numbers). */
std::optional<StateRelay::Key> load (const juce::File& keyFile);
}
