#include "platform/Files.h"

#include "../common/TemporaryFiles.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace platform
{
namespace
{
    /** Owns one file handle and closes it once. Move-only. */
    class FileHandle
    {
    public:
        explicit FileHandle (HANDLE newValue) noexcept
            : value (newValue) {}
        ~FileHandle() { close(); }

        FileHandle (FileHandle&& other) noexcept
            : value (std::exchange (other.value, INVALID_HANDLE_VALUE)) {}
        FileHandle& operator= (FileHandle&&) = delete;
        FileHandle (const FileHandle&) = delete;
        FileHandle& operator= (const FileHandle&) = delete;

        bool isOpen() const noexcept { return value != INVALID_HANDLE_VALUE; }
        HANDLE get() const noexcept { return value; }

        /** Closes the handle; false when closing reported an error (the data may be lost). */
        bool close() noexcept
        {
            if (value == INVALID_HANDLE_VALUE)
                return true;
            return ::CloseHandle (std::exchange (value, INVALID_HANDLE_VALUE)) != 0;
        }

    private:
        HANDLE value = INVALID_HANDLE_VALUE;
    };

    FileHandle openFile (const juce::File& file, DWORD access, DWORD disposition)
    {
        // Others may read, write, rename or delete the file meanwhile, as they may on Linux.
        constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        return FileHandle (::CreateFileW (file.getFullPathName().toWideCharPointer(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    bool writeAll (const FileHandle& handle, std::string_view data)
    {
        while (! data.empty())
        {
            const auto chunk = static_cast<DWORD> (std::min<std::size_t> (data.size(), std::numeric_limits<DWORD>::max()));
            DWORD written = 0;
            if (! ::WriteFile (handle.get(), data.data(), chunk, &written, nullptr) || written == 0)
                return false;
            data.remove_prefix (written);
        }
        return true;
    }

    /** A new, empty file beside the target whose name nobody uses yet. */
    std::pair<juce::File, FileHandle> createTemporaryBeside (const juce::File& target)
    {
        juce::Random random;
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            auto file = target.getSiblingFile (temporaryFiles::nameFor (random));
            auto handle = openFile (file, GENERIC_WRITE, CREATE_NEW);
            if (handle.isOpen())
                return std::make_pair (file, std::move (handle));
            if (::GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        return std::make_pair (juce::File(), FileHandle (INVALID_HANDLE_VALUE));
    }
}

bool temporaryFiles::writeThrough (const juce::File& target, std::string_view content, Durability durability, bool replace, Readers)
{
    // A new file in the user's own profile folders inherits their protection: the user's alone.
    auto [temporary, handle] = createTemporaryBeside (target);
    if (! handle.isOpen())
        return false;

    // After a power cut the disk may hold the move but not yet the text: flushed first, it has both.
    const bool complete = writeAll (handle, content);
    const bool flushed = durability == Durability::crash || ::FlushFileBuffers (handle.get());
    const bool closed = handle.close();

    // MoveFileExW replaces an existing target in one step (the CRT's rename refuses to), or without
    // the flag fails on any; with write-through it returns once the move is on the disk.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (complete && flushed && closed
        && ::MoveFileExW (temporary.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(), flags))
        return true;

    ::DeleteFileW (temporary.getFullPathName().toWideCharPointer());
    return false;
}

bool appendToFile (const juce::File& file, std::string_view text)
{
    // With the right to append only, every write lands at the file's end as it stands at that
    // moment, whoever else appended meanwhile.
    auto handle = openFile (file, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (! handle.isOpen() || ::GetFileType (handle.get()) != FILE_TYPE_DISK)
        return false; // a device or pipe that a link led to is no log file

    const bool written = writeAll (handle, text);
    return handle.close() && written;
}
}
