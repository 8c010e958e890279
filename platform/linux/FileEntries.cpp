#include "platform/FileEntries.h"
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
    /** Owns one file descriptor and closes it once. Move-only. */
    class Descriptor
    {
    public:
        explicit Descriptor (int newValue) noexcept
            : value (newValue) {}
        ~Descriptor()
        {
            if (value >= 0)
                ::close (value);
        }

        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;

        bool isOpen() const noexcept { return value >= 0; }
        int get() const noexcept { return value; }

        /** Hands the descriptor over to an owner that closes it itself. */
        int release() noexcept { return std::exchange (value, -1); }

    private:
        int value = -1;
    };

    /** Owns one open directory stream. */
    class DirectoryStream
    {
    public:
        explicit DirectoryStream (DIR* newStream) noexcept
            : stream (newStream) {}
        ~DirectoryStream()
        {
            if (stream != nullptr)
                ::closedir (stream);
        }

        DirectoryStream (const DirectoryStream&) = delete;
        DirectoryStream& operator= (const DirectoryStream&) = delete;

        DIR* get() const noexcept { return stream; }

    private:
        DIR* stream = nullptr;
    };

    const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

    Descriptor openPath (const juce::File& file, int flags)
    {
        int descriptor = -1;
        do
            descriptor = ::open (pathOf (file), flags | O_CLOEXEC);
        while (descriptor < 0 && errno == EINTR);
        return Descriptor (descriptor);
    }

    EntryKind kindOfMode (mode_t mode) noexcept
    {
        if (S_ISDIR (mode))
            return EntryKind::folder;
        if (S_ISREG (mode))
            return EntryKind::regularFile;
        return EntryKind::other;
    }

    /** A link counts as what it leads to when that is a folder or a regular file; one that leads
        nowhere (or round in a circle of links) is other, not missing: its name is taken. */
    EntryKind kindOfLinkTarget (int folder, const char* name)
    {
        struct stat info = {};
        if (::fstatat (folder, name, &info, 0) != 0)
            return EntryKind::other;
        return kindOfMode (info.st_mode);
    }

    EntryKind kindInFolder (int folder, const dirent& entry)
    {
        switch (entry.d_type)
        {
            case DT_DIR:
                return EntryKind::folder;
            case DT_REG:
                return EntryKind::regularFile;
            case DT_LNK:
                return kindOfLinkTarget (folder, entry.d_name);
            case DT_UNKNOWN:
                break;
            default:
                return EntryKind::other;
        }

        struct stat info = {};
        if (::fstatat (folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::missing;
        if (S_ISLNK (info.st_mode))
            return kindOfLinkTarget (folder, entry.d_name);
        return kindOfMode (info.st_mode);
    }
}

EntryKind entryKind (const juce::File& path)
{
    struct stat info = {};
    if (::lstat (pathOf (path), &info) != 0)
        return EntryKind::missing;
    if (S_ISLNK (info.st_mode))
        return kindOfLinkTarget (AT_FDCWD, pathOf (path));
    return kindOfMode (info.st_mode);
}

std::vector<FolderEntry> listFolder (const juce::File& folder)
{
    std::vector<FolderEntry> entries;

    auto descriptor = openPath (folder, O_RDONLY | O_DIRECTORY);
    if (! descriptor.isOpen())
        return entries;

    const int folderDescriptor = descriptor.get();
    DirectoryStream stream (::fdopendir (folderDescriptor));
    if (stream.get() == nullptr)
        return entries;
    descriptor.release(); // the stream closes it now

    while (const auto* entry = ::readdir (stream.get()))
    {
        const std::string_view name (entry->d_name);
        if (name == "." || name == "..")
            continue;

        // A name in another encoding would come back from a framework string as other bytes,
        // that is as the path of another file or of none.
        if (! juce::CharPointer_UTF8::isValidString (entry->d_name, static_cast<int> (name.size())))
            continue;

        const auto kind = kindInFolder (folderDescriptor, *entry);
        if (kind == EntryKind::folder || kind == EntryKind::regularFile)
            entries.push_back ({ juce::String::fromUTF8 (entry->d_name, static_cast<int> (name.size())), kind });
    }

    return entries;
}

RenameResult renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (::renameat2 (AT_FDCWD, pathOf (from), AT_FDCWD, pathOf (to), RENAME_NOREPLACE) == 0)
        return RenameResult::renamed;

    if (errno == EEXIST)
        return RenameResult::targetExists;

    // File systems without the no-replace rename: a hard link fails on an existing target just as
    // well. Folders cannot be linked; they are refused there rather than moved with a gap.
    if (errno != EINVAL && errno != ENOSYS)
        return RenameResult::failed;

    if (entryKind (from) != EntryKind::regularFile)
        return RenameResult::failed;

    if (::link (pathOf (from), pathOf (to)) != 0)
        return errno == EEXIST ? RenameResult::targetExists : RenameResult::failed;

    ::unlink (pathOf (from));
    return RenameResult::renamed;
}

bool removeRegularFile (const juce::File& file)
{
    // unlink never removes a folder, and removes a link itself rather than the file it leads to.
    return entryKind (file) == EntryKind::regularFile && ::unlink (pathOf (file)) == 0;
}

bool isSameFile (const juce::File& first, const juce::File& second)
{
    struct stat a = {};
    struct stat b = {};
    return ::stat (pathOf (first), &a) == 0 && ::stat (pathOf (second), &b) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace
{
    /** The whole content of an opened regular file of at most maxBytes. */
    std::optional<std::string> readOpenedFile (const Descriptor& descriptor, size_t maxBytes)
    {
        std::string content;
        char buffer[65536];

        for (;;)
        {
            const auto count = ::read (descriptor.get(), buffer, sizeof (buffer));
            if (count < 0)
            {
                if (errno == EINTR)
                    continue;
                return std::nullopt;
            }
            if (count == 0)
                return content;

            content.append (buffer, static_cast<size_t> (count));
            if (content.size() > maxBytes)
                return std::nullopt;
        }
    }
}

std::optional<std::string> readRegularFile (const juce::File& file, size_t maxBytes)
{
    // A link is followed, to a regular file only: what it leads to is looked at first, so that no
    // device behind one is ever opened. A FIFO that takes the file's place in between is opened
    // without waiting for a writer (O_NONBLOCK), and refused by the check of what was opened.
    struct stat target = {};
    if (::stat (pathOf (file), &target) != 0 || ! S_ISREG (target.st_mode))
        return std::nullopt;

    auto descriptor = openPath (file, O_RDONLY | O_NONBLOCK);
    if (! descriptor.isOpen())
        return std::nullopt;

    struct stat info = {};
    if (::fstat (descriptor.get(), &info) != 0 || ! S_ISREG (info.st_mode) || static_cast<size_t> (info.st_size) > maxBytes)
        return std::nullopt;

    return readOpenedFile (descriptor, maxBytes);
}

std::optional<std::string> readPrivateFile (const juce::File& file, size_t maxBytes)
{
    // Never through a link: whoever may write the folder could point one at another user's file.
    auto descriptor = openPath (file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (! descriptor.isOpen())
        return std::nullopt;

    struct stat info = {};
    if (::fstat (descriptor.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || static_cast<size_t> (info.st_size) > maxBytes)
        return std::nullopt;

    return readOpenedFile (descriptor, maxBytes);
}
}
