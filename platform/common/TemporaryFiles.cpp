#include "TemporaryFiles.h"

#include "platform/FileEntries.h"
#include "platform/PrivateFiles.h"

namespace platform
{
namespace
{
    const juce::String marker (".new-");

    /** A number as nameFor writes it: one to sixteen lower-case hexadecimal digits. */
    bool isWrittenNumber (const juce::String& digits)
    {
        return digits.isNotEmpty() && digits.length() <= 16 && digits.containsOnly ("0123456789abcdef");
    }

    /** A write moves its temporary file into place right after its last write and the flush; one
        that has stood this long since its last write belongs to no write at work. */
    const auto leftoverAge = juce::RelativeTime::minutes (1);

    /** Removes the temporary files of this target that writes cut short by a crash or a power cut
        left beside it: regular files of exactly that name pattern, once they are old enough that
        no write can still be at work on them (another thread's or process's, of the same target). */
    void removeLeftovers (const juce::File& target)
    {
        const auto prefix = "." + target.getFileName() + marker;
        const auto lastWriteBefore = juce::Time::getCurrentTime() - leftoverAge;

        for (const auto& entry : listFolder (target.getParentDirectory()))
        {
            if (entry.kind != EntryKind::regularFile || ! entry.name.startsWith (prefix)
                || ! isWrittenNumber (entry.name.substring (prefix.length())))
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
    // The last marker: a target's own name may hold one too.
    const auto at = name.lastIndexOf (marker);
    return name.startsWithChar ('.') && at > 1 && isWrittenNumber (name.substring (at + marker.length()));
}

juce::String temporaryFiles::nameFor (const juce::File& target, juce::Random& random)
{
    return "." + target.getFileName() + marker + juce::String::toHexString (random.nextInt64());
}
}
