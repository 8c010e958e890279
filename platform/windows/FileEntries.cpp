#include "platform/FileEntries.h"

#include <windows.h>

namespace platform
{
namespace
{
    /** Owns one handle of the system and closes it once. */
    class Handle
    {
    public:
        explicit Handle (HANDLE newValue) noexcept
            : value (newValue) {}
        ~Handle()
        {
            if (isOpen())
                ::CloseHandle (value);
        }

        Handle (const Handle&) = delete;
        Handle& operator= (const Handle&) = delete;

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

    EntryKind kindOfAttributes (DWORD attributes) noexcept
    {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (attributes & FILE_ATTRIBUTE_DEVICE) != 0)
            return EntryKind::other;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return EntryKind::folder;
        return EntryKind::regularFile;
    }

    Handle openWithoutFollowing (const juce::File& file, DWORD access, DWORD extraFlags)
    {
        return Handle (::CreateFileW (pathOf (file), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | extraFlags, nullptr));
    }
}

EntryKind entryKind (const juce::File& path)
{
    const auto attributes = ::GetFileAttributesW (pathOf (path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::missing;
    return kindOfAttributes (attributes);
}

std::vector<FolderEntry> listFolder (const juce::File& folder)
{
    std::vector<FolderEntry> entries;

    WIN32_FIND_DATAW found {};
    Search search (::FindFirstFileW ((folder.getFullPathName() + "\\*").toWideCharPointer(), &found));
    if (search.get() == INVALID_HANDLE_VALUE)
        return entries;

    do
    {
        const juce::String name (found.cFileName);
        if (name == "." || name == "..")
            continue;

        const auto attributes = found.dwFileAttributes;

        // A folder is taken only when the directory bit is its one attribute: hidden, system,
        // read-only, archived, linked and cloud folders stay out of the list.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            if ((attributes | FILE_ATTRIBUTE_DIRECTORY) == FILE_ATTRIBUTE_DIRECTORY)
                entries.push_back ({ name, EntryKind::folder });
        }
        else if (kindOfAttributes (attributes) == EntryKind::regularFile)
        {
            entries.push_back ({ name, EntryKind::regularFile });
        }
    } while (::FindNextFileW (search.get(), &found));

    return entries;
}

RenameResult renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing target.
    if (::MoveFileExW (pathOf (from), pathOf (to), 0))
        return RenameResult::renamed;

    const auto error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RenameResult::targetExists : RenameResult::failed;
}

bool removeRegularFile (const juce::File& file)
{
    // DeleteFileW never removes a folder.
    return entryKind (file) == EntryKind::regularFile && ::DeleteFileW (pathOf (file));
}

bool isSameFile (const juce::File& first, const juce::File& second)
{
    const auto identify = [] (const juce::File& file, BY_HANDLE_FILE_INFORMATION& info)
    {
        const Handle handle (::CreateFileW (pathOf (file), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return handle.isOpen() && ::GetFileInformationByHandle (handle.get(), &info);
    };

    BY_HANDLE_FILE_INFORMATION a {}, b {};
    return identify (first, a) && identify (second, b)
           && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber
           && a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

std::optional<std::string> readRegularFile (const juce::File& file, size_t maxBytes)
{
    const auto handle = openWithoutFollowing (file, GENERIC_READ, 0);
    if (! handle.isOpen() || ::GetFileType (handle.get()) != FILE_TYPE_DISK)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info {};
    LARGE_INTEGER size {};
    if (! ::GetFileInformationByHandle (handle.get(), &info)
        || kindOfAttributes (info.dwFileAttributes) != EntryKind::regularFile
        || ! ::GetFileSizeEx (handle.get(), &size)
        || static_cast<unsigned long long> (size.QuadPart) > maxBytes)
        return std::nullopt;

    std::string content;
    char buffer[65536];

    for (;;)
    {
        DWORD count = 0;
        if (! ::ReadFile (handle.get(), buffer, sizeof (buffer), &count, nullptr))
            return std::nullopt;
        if (count == 0)
            return content;

        content.append (buffer, count);
        if (content.size() > maxBytes)
            return std::nullopt;
    }
}
}
