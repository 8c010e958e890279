#include "platform/Files.h"

#include "../common/TemporaryFiles.h"
#include "platform/FileEntries.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
    /** Owns one file descriptor and closes it once. Move-only. */
    class FileHandle
    {
    public:
        explicit FileHandle (int newValue) noexcept
            : value (newValue) {}
        ~FileHandle() { close(); }

        FileHandle (FileHandle&& other) noexcept
            : value (std::exchange (other.value, -1)) {}
        FileHandle& operator= (FileHandle&&) = delete;
        FileHandle (const FileHandle&) = delete;
        FileHandle& operator= (const FileHandle&) = delete;

        bool isOpen() const noexcept { return value >= 0; }
        int get() const noexcept { return value; }

        /** Closes the descriptor; false when closing reported an error (the data may be lost). */
        bool close() noexcept
        {
            if (value < 0)
                return true;
            return ::close (std::exchange (value, -1)) == 0;
        }

    private:
        int value = -1;
    };

    FileHandle openFile (const juce::File& file, int flags, mode_t mode = 0666)
    {
        int descriptor = -1;
        do
            descriptor = ::open (file.getFullPathName().toRawUTF8(), flags | O_CLOEXEC, mode);
        while (descriptor < 0 && errno == EINTR);
        return FileHandle (descriptor);
    }

    bool writeAll (const FileHandle& handle, std::string_view data)
    {
        while (! data.empty())
        {
            const auto written = ::write (handle.get(), data.data(), data.size());
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data.remove_prefix (static_cast<std::size_t> (written));
        }
        return true;
    }

    /** A new, empty file beside the target whose name nobody uses yet. */
    std::pair<juce::File, FileHandle> createTemporaryBeside (const juce::File& target, temporaryFiles::Readers readers)
    {
        // A file for the owner alone is made so: a reader never meets it open to others for a moment.
        const mode_t mode = readers == temporaryFiles::Readers::ownerOnly ? 0600 : 0666;
        juce::Random random;
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            auto file = target.getSiblingFile (temporaryFiles::nameFor (random));
            auto handle = openFile (file, O_WRONLY | O_CREAT | O_EXCL, mode);
            if (handle.isOpen())
                return std::make_pair (file, std::move (handle));
            if (errno != EEXIST)
                break;
        }
        return std::make_pair (juce::File(), FileHandle (-1));
    }

    bool moveIntoPlace (const juce::File& temporary, const juce::File& target, bool replace)
    {
        if (replace)
            return std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
        return renameWithoutReplacing (temporary, target) == RenameResult::renamed;
    }
}

bool temporaryFiles::writeThrough (const juce::File& target, std::string_view content, Durability durability, bool replace, Readers readers)
{
    auto [temporary, handle] = createTemporaryBeside (target, readers);
    if (! handle.isOpen())
        return false;

    // The rename alone keeps readers and crashed writers from ever meeting a partial file. After a
    // power cut the file system may hold the rename but not yet the text: flushed first, it has both.
    const bool complete = writeAll (handle, content);
    const bool flushed = durability == Durability::crash || ::fsync (handle.get()) == 0;
    const bool closed = handle.close();

    if (complete && flushed && closed && moveIntoPlace (temporary, target, replace))
    {
        // The rename is a change of the folder, which reaches the disk with the folder's own flush.
        // Some file systems cannot flush a folder; the file is whole all the same.
        if (durability == Durability::powerCut)
            if (const auto folder = openFile (target.getParentDirectory(), O_RDONLY | O_DIRECTORY); folder.isOpen())
                ::fsync (folder.get());

        return true;
    }

    ::unlink (temporary.getFullPathName().toRawUTF8());
    return false;
}

bool appendToFile (const juce::File& file, std::string_view text)
{
    // Without waiting: a FIFO in the file's place would hold the caller until some reader came.
    // What was opened must be a regular file, not a FIFO that has a reader nor a device.
    auto handle = openFile (file, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK);
    struct stat info = {};
    if (! handle.isOpen() || ::fstat (handle.get(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // One write: the system appends it as a whole at the file's end as it stands at that moment.
    const bool written = writeAll (handle, text);
    return handle.close() && written;
}
}
