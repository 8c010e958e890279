#include "RelayKey.h"

#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

#include <algorithm>

namespace RelayKey
{
namespace
{
    std::optional<StateRelay::Key> read (const juce::File& keyFile)
    {
        const auto content = platform::readPrivateFile (keyFile, StateRelay::Key().size());
        if (! content.has_value() || content->size() != StateRelay::Key().size())
            return std::nullopt;

        StateRelay::Key key {};
        std::copy (content->begin(), content->end(), reinterpret_cast<char*> (key.data()));
        return key;
    }

    std::optional<std::string> newKeyText()
    {
        StateRelay::Key key {};
        if (! platform::fillWithSecureRandomBytes (key.data(), key.size()))
            return std::nullopt;
        return std::string (reinterpret_cast<const char*> (key.data()), key.size());
    }
}

std::optional<juce::File> file()
{
    const auto appData = platform::localAppDataFolder();
    if (! appData.has_value())
        return std::nullopt;
    return appData->getChildFile ("Quellmar").getChildFile ("LumoraRC").getChildFile ("StateRelay.key");
}

std::optional<StateRelay::Key> load (const juce::File& keyFile)
{
    if (auto key = read (keyFile))
        return key;

    const auto folder = platform::ensureFolder (keyFile.getParentDirectory());
    if (folder != platform::FolderResult::exists && folder != platform::FolderResult::created)
        return std::nullopt;

    const auto fresh = newKeyText();
    if (! fresh.has_value())
        return std::nullopt;

    // Of two processes that make the first key at once, one writes it and the other reads that one.
    if (platform::writeNewPrivateFile (keyFile, *fresh))
        return read (keyFile);
    if (auto key = read (keyFile))
        return key;

    // Something stands there that is no private key: it goes, and a new key takes its place.
    if (! platform::replacePrivateFile (keyFile, *fresh))
        return std::nullopt;
    return read (keyFile);
}
}
