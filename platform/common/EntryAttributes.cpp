#include "platform/EntryAttributes.h"

namespace platform::entryAttributes
{
namespace
{
    // The system marks every tag that names another entry ("name surrogate") with this bit.
    constexpr std::uint32_t nameSurrogateBit = 0x20000000;

    bool isCloudTag (std::uint32_t tag) noexcept
    {
        return (tag & ~cloudTagMask) == cloudTag || tag == oneDriveTag;
    }

    /** The attributes a folder of the user's own may carry besides the directory bit: those of
        everyday folders and those that cloud-synced folders get. */
    constexpr std::uint32_t ownFolderAttributes = directory | readOnly | archive | notContentIndexed
                                                  | offline | sparseFile | pinned | unpinned
                                                  | recallOnOpen | recallOnDataAccess | reparsePoint;
}

bool isLink (std::uint32_t attributes, std::uint32_t reparseTag) noexcept
{
    return (attributes & reparsePoint) != 0 && (reparseTag & nameSurrogateBit) != 0;
}

EntryKind kindOf (std::uint32_t attributes, std::uint32_t reparseTag) noexcept
{
    if ((attributes & device) != 0 || isLink (attributes, reparseTag))
        return EntryKind::other;
    if ((attributes & directory) != 0)
        return EntryKind::folder;
    return EntryKind::regularFile;
}

std::optional<EntryKind> listedKindOf (std::uint32_t attributes, std::uint32_t reparseTag) noexcept
{
    const auto kind = kindOf (attributes, reparseTag);
    if (kind != EntryKind::folder)
        return kind == EntryKind::regularFile ? std::optional (kind) : std::nullopt;

    // Hidden and system folders are the system's, not the user's; a reparse point is taken only
    // as a cloud-synced folder.
    if ((attributes & ~ownFolderAttributes) != 0)
        return std::nullopt;
    if ((attributes & reparsePoint) != 0 && ! isCloudTag (reparseTag))
        return std::nullopt;

    return kind;
}
}
