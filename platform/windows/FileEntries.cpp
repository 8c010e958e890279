/*
 * Classifies, lists, renames, removes, compares and reads file-system entries on Windows, without
 * following links where that matters. Handle and Search close what they own when they leave scope.
 * Entry kinds come from the shared entryAttributes classifier, which takes an attribute word and a
 * reparse tag, so the static_asserts tie its copies of the constants to the system's.
 * readRegularFile opens the entry without following a link, checks that it is a regular file, and
 * then reads through a handle shown to have that same file open.
 */
#include "platform/FileEntries.h"
#include "platform/EntryAttributes.h"

#include <windows.h>

namespace platform
{
// The classification uses its own copies of the system's values; they must be the same.
static_assert (entryAttributes::readOnly == FILE_ATTRIBUTE_READONLY && entryAttributes::hidden == FILE_ATTRIBUTE_HIDDEN
               && entryAttributes::system == FILE_ATTRIBUTE_SYSTEM && entryAttributes::directory == FILE_ATTRIBUTE_DIRECTORY
               && entryAttributes::archive == FILE_ATTRIBUTE_ARCHIVE && entryAttributes::device == FILE_ATTRIBUTE_DEVICE
               && entryAttributes::normal == FILE_ATTRIBUTE_NORMAL && entryAttributes::temporary == FILE_ATTRIBUTE_TEMPORARY
               && entryAttributes::sparseFile == FILE_ATTRIBUTE_SPARSE_FILE && entryAttributes::reparsePoint == FILE_ATTRIBUTE_REPARSE_POINT
               && entryAttributes::compressed == FILE_ATTRIBUTE_COMPRESSED && entryAttributes::offline == FILE_ATTRIBUTE_OFFLINE
               && entryAttributes::notContentIndexed == FILE_ATTRIBUTE_NOT_CONTENT_INDEXED && entryAttributes::encrypted == FILE_ATTRIBUTE_ENCRYPTED);
// Reparse tags are compared as 32-bit values, so the system's macros are cast to that type first.
static_assert (entryAttributes::mountPointTag == static_cast<std::uint32_t> (IO_REPARSE_TAG_MOUNT_POINT)
               && entryAttributes::symbolicLinkTag == static_cast<std::uint32_t> (IO_REPARSE_TAG_SYMLINK)
               && entryAttributes::cloudTag == static_cast<std::uint32_t> (IO_REPARSE_TAG_CLOUD)
               && entryAttributes::cloudTagMask == static_cast<std::uint32_t> (IO_REPARSE_TAG_CLOUD_MASK)
               && entryAttributes::oneDriveTag == static_cast<std::uint32_t> (IO_REPARSE_TAG_ONEDRIVE));
#if defined(FILE_ATTRIBUTE_PINNED)
// These attributes are checked only where the system headers define them.
static_assert (entryAttributes::recallOnOpen == FILE_ATTRIBUTE_RECALL_ON_OPEN && entryAttributes::pinned == FILE_ATTRIBUTE_PINNED
               && entryAttributes::unpinned == FILE_ATTRIBUTE_UNPINNED && entryAttributes::recallOnDataAccess == FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS);
#endif

namespace
{
    /** Owns one handle of the system and closes it once. */
    class Handle
    {
    public:
        // Takes whatever CreateFileW returned, including INVALID_HANDLE_VALUE on failure; isOpen
        // tells the two apart.
        explicit Handle (HANDLE newValue) noexcept
            : value (newValue) {}
        ~Handle()
        {
            if (isOpen())
                ::CloseHandle (value);
        }

        // Copying is deleted so that one handle is never closed twice.
        Handle (const Handle&) = delete;
        Handle& operator= (const Handle&) = delete;

        // Both INVALID_HANDLE_VALUE and null count as no handle, since Win32 calls use either one.
        bool isOpen() const noexcept { return value != INVALID_HANDLE_VALUE && value != nullptr; }
        HANDLE get() const noexcept { return value; }

    private:
        HANDLE value = INVALID_HANDLE_VALUE;
    };

    /** Owns one directory search. */
    class Search
    {
    public:
        explicit Search (HANDLE newValue) noexcept
            : value (newValue) {}
        ~Search()
        {
            // FindFirstFileW reports failure as INVALID_HANDLE_VALUE, so only that value is
            // skipped.
            if (value != INVALID_HANDLE_VALUE)
                ::FindClose (value);
        }

        Search (const Search&) = delete;
        Search& operator= (const Search&) = delete;

        HANDLE get() const noexcept { return value; }

    private:
        HANDLE value = INVALID_HANDLE_VALUE;
    };

    const wchar_t* pathOf (const juce::File& file) { return file.getFullPathName().toWideCharPointer(); }

    Handle openPath (const juce::File& file, DWORD access, DWORD flags)
    {
        // Sharing every right lets others read, write, rename or delete the entry while it is
        // open; OPEN_EXISTING never creates one.
        return Handle (::CreateFileW (pathOf (file), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr));
    }

    Handle openWithoutFollowing (const juce::File& file, DWORD access, DWORD extraFlags)
    {
        // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself rather than its target.
        return openPath (file, access, FILE_FLAG_OPEN_REPARSE_POINT | extraFlags);
    }

    /** The attribute word and reparse tag of what the handle has open. */
    std::optional<FILE_ATTRIBUTE_TAG_INFO> attributesOf (const Handle& handle)
    {
        FILE_ATTRIBUTE_TAG_INFO info {};
        // A closed handle and a failed query both give nullopt, so callers need check only the
        // result.
        if (! handle.isOpen() || ! ::GetFileInformationByHandleEx (handle.get(), FileAttributeTagInfo, &info, sizeof (info)))
            return std::nullopt;
        return info;
    }

    EntryKind kindOf (const FILE_ATTRIBUTE_TAG_INFO& info) noexcept
    {
        return entryAttributes::kindOf (info.FileAttributes, info.ReparseTag);
    }

    std::optional<BY_HANDLE_FILE_INFORMATION> identityOf (const Handle& handle)
    {
        BY_HANDLE_FILE_INFORMATION info {};
        if (! handle.isOpen() || ! ::GetFileInformationByHandle (handle.get(), &info))
            return std::nullopt;
        return info;
    }

    bool isSameIdentity (const std::optional<BY_HANDLE_FILE_INFORMATION>& a, const std::optional<BY_HANDLE_FILE_INFORMATION>& b) noexcept
    {
        // The volume serial together with the 64-bit file index names one file, so a link and its
        // target or two hard links match; if either lookup is missing, the two differ.
        return a.has_value() && b.has_value()
               && a->dwVolumeSerialNumber == b->dwVolumeSerialNumber
               && a->nFileIndexHigh == b->nFileIndexHigh && a->nFileIndexLow == b->nFileIndexLow;
    }
}

EntryKind entryKind (const juce::File& path)
{
    const auto attributes = ::GetFileAttributesW (pathOf (path));
    // An entry whose attributes cannot be read at all counts as missing, whatever the reason.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::missing;
    // A plain entry has no reparse tag, so 0 is passed in its place.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return entryAttributes::kindOf (attributes, 0);

    // Only the entry itself tells its reparse tag. One that cannot be asked counts as a link.
    const auto info = attributesOf (openWithoutFollowing (path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS));
    return info.has_value() ? kindOf (*info) : EntryKind::other;
}

std::vector<FolderEntry> listFolder (const juce::File& folder)
{
    std::vector<FolderEntry> entries;

    WIN32_FIND_DATAW found {};
    // The pattern folder\* matches every entry; a folder that cannot be searched gives an empty
    // list, just like an empty folder.
    Search search (::FindFirstFileW ((folder.getFullPathName() + "\\*").toWideCharPointer(), &found));
    if (search.get() == INVALID_HANDLE_VALUE)
        return entries;

    do
    {
        const juce::String name (found.cFileName);
        // The self and parent entries are skipped; continue in a do-while still runs the
        // FindNextFileW condition, so the search moves on.
        if (name == "." || name == "..")
            continue;

        // The search gives a reparse point's tag in dwReserved0.
        if (const auto kind = entryAttributes::listedKindOf (found.dwFileAttributes, found.dwReserved0))
            entries.push_back ({ name, *kind });
    } while (::FindNextFileW (search.get(), &found));

    return entries;
}

RenameResult renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing target.
    if (::MoveFileExW (pathOf (from), pathOf (to), 0))
        return RenameResult::renamed;

    // The error is read at once, before another call can overwrite it.
    const auto error = ::GetLastError();
    // Either code means the target exists; any other error, such as a missing source, gives
    // failed.
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RenameResult::targetExists : RenameResult::failed;
}

bool removeRegularFile (const juce::File& file)
{
    // DeleteFileW never removes a folder.
    return entryKind (file) == EntryKind::regularFile && ::DeleteFileW (pathOf (file));
}

// Each path is opened with no access rights and followed, so a link matches its target; backup
// semantics let folders be compared as well.
bool isSameFile (const juce::File& first, const juce::File& second)
{
    const auto identify = [] (const juce::File& file)
    { return identityOf (openPath (file, 0, FILE_FLAG_BACKUP_SEMANTICS)); };

    // If either entry cannot be opened or asked about, the two count as different.
    return isSameIdentity (identify (first), identify (second));
}

std::optional<std::string> readRegularFile (const juce::File& file, size_t maxBytes)
{
    // The entry itself first, a link not followed: only a regular file goes on.
    const auto entry = openWithoutFollowing (file, FILE_READ_ATTRIBUTES, 0);
    const auto info = attributesOf (entry);
    // A missing entry, a folder, a link or anything else that is not a regular file gives nullopt.
    if (! info.has_value() || kindOf (*info) != EntryKind::regularFile)
        return std::nullopt;

    // A file behind a reparse point (a cloud file) gives its content only to a normal open, which
    // would follow a link that took its place meanwhile: so the content comes through a second
    // handle, which must have the very file open that was looked at.
    const bool needsNormalOpen = (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const auto handle = needsNormalOpen ? openPath (file, GENERIC_READ, 0) : openWithoutFollowing (file, GENERIC_READ, 0);

    LARGE_INTEGER size {};
    // Before any byte is read, the handle must be a disk file, the same file as the entry by
    // volume and index, and no larger than maxBytes.
    if (! handle.isOpen() || ::GetFileType (handle.get()) != FILE_TYPE_DISK
        || ! isSameIdentity (identityOf (entry), identityOf (handle))
        || ! ::GetFileSizeEx (handle.get(), &size)
        || static_cast<unsigned long long> (size.QuadPart) > maxBytes)
        return std::nullopt;

    std::string content;
    // Reads in 64 KiB pieces held on the stack.
    char buffer[65536];

    for (;;)
    {
        DWORD count = 0;
        if (! ::ReadFile (handle.get(), buffer, sizeof (buffer), &count, nullptr))
            return std::nullopt;
        // A successful read of zero bytes marks the end of the file.
        if (count == 0)
            return content;

        content.append (buffer, count);
        // Checked again because the file may grow after its size was taken: with maxBytes 100 and
        // the file grown to 150 bytes, the first read returns 150 and the result is nullopt.
        if (content.size() > maxBytes)
            return std::nullopt;
    }
}
}
