#include "TemporaryFiles.h"

#include "platform/FileEntries.h"
#include "platform/PrivateFiles.h"

namespace platform
{
namespace
{
    const juce::String marker (".new-");
    constexpr int writtenDigits = 16;

    /** A number as nameFor writes it, or as earlier versions did: one to sixteen lower-case
        hexadecimal digits. */
    bool isWrittenNumber (const juce::String& digits)
    {
        return digits.isNotEmpty() && digits.length() <= writtenDigits && digits.containsOnly ("0123456789abcdef");
    }

    /** The form nameFor gives, ".new-" and the number: the same short length for every target. */
    bool isOwnForm (const juce::String& name)
    {
        return name.startsWith (marker) && isWrittenNumber (name.substring (marker.length()));
    }

    /** The form that earlier versions gave, "." and the target's name before ".new-" and the
        number, which took a long name past the system's limit. Files of it may still stand. */
    bool isEarlierForm (const juce::String& name, const juce::String& targetName)
    {
        const auto prefix = "." + targetName + marker;
        return name.startsWith (prefix) && isWrittenNumber (name.substring (prefix.length()));
    }

    /** A write moves its temporary file into place right after its last write and the flush; one
        that has stood this long since its last write belongs to no write at work. */
    const auto leftoverAge = juce::RelativeTime::minutes (1);

    /** Removes the temporary files that writes cut short by a crash or a power cut left beside the
        target: regular files of the form every write now uses, or of the earlier form named
        after this target, once they are old enough that no write can still be at work on them
        (another thread's or process's, of this file or another in the folder). */
    void removeLeftovers (const juce::File& target)
    {
        const auto targetName = target.getFileName();
        const auto lastWriteBefore = juce::Time::getCurrentTime() - leftoverAge;

        for (const auto& entry : listFolder (target.getParentDirectory()))
        {
            if (entry.kind != EntryKind::regularFile || ! (isOwnForm (entry.name) || isEarlierForm (entry.name, targetName)))
                continue;

            const auto leftover = target.getSiblingFile (entry.name);
            if (leftover.getLastModificationTime() < lastWriteBefore)
                removeRegularFile (leftover);
        }
    }

    bool writeAndClearLeftovers (const juce::File& target, std::string_view content, Durability durability, bool replace, temporaryFiles::Readers readers = temporaryFiles::Readers::asUsual)
    {
        if (! temporaryFiles::writeThrough (target, content, durability, replace, readers))
            return false;

        removeLeftovers (target);
        return true;
    }
}

bool replaceFileContent (const juce::File& target, std::string_view content, Durability durability)
{
    return writeAndClearLeftovers (target, content, durability, true);
}

bool writeNewFile (const juce::File& target, std::string_view content, Durability durability)
{
    return writeAndClearLeftovers (target, content, durability, false);
}

bool writeNewPrivateFile (const juce::File& file, std::string_view content)
{
    return writeAndClearLeftovers (file, content, Durability::powerCut, false, temporaryFiles::Readers::ownerOnly);
}

bool replacePrivateFile (const juce::File& file, std::string_view content)
{
    return writeAndClearLeftovers (file, content, Durability::powerCut, true, temporaryFiles::Readers::ownerOnly);
}

bool isTemporaryFileName (const juce::String& name)
{
    if (isOwnForm (name))
        return true;

    // The earlier form, after the last marker: a target's own name may hold one too.
    const auto at = name.lastIndexOf (marker);
    return name.startsWithChar ('.') && at > 1 && isEarlierForm (name, name.substring (1, at));
}

juce::String temporaryFiles::nameFor (juce::Random& random)
{
    return marker + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', writtenDigits);
}
}
