#include "StateContainerCheck.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace lumora::vst3
{
namespace
{
    // The bank record in front of the chunk: the chunk size sits at 156, the chunk at 160.
    constexpr std::size_t bankChunkSizeOffset = 156;
    constexpr std::size_t bankHeadSize = 160;
    constexpr std::size_t presetHeadSize = 48;
    constexpr std::size_t presetEntrySize = 20;
    constexpr std::string_view privateDataIdentifier { "JUCEPrivateData" };

    std::uint32_t bigEndian32 (const unsigned char* p) noexcept
    {
        return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
    }

    std::uint32_t littleEndian32 (const unsigned char* p) noexcept
    {
        return (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | std::uint32_t (p[0]);
    }

    std::uint64_t littleEndian64 (const unsigned char* p) noexcept
    {
        return (std::uint64_t (littleEndian32 (p + 4)) << 32) | littleEndian32 (p);
    }

    bool startsWith (const unsigned char* p, std::size_t size, std::string_view magic) noexcept
    {
        return size >= magic.size() && std::memcmp (p, magic.data(), magic.size()) == 0;
    }

    // The trailer check turns the last bytes into text as UTF-8; a sequence that begins there and
    // needs more bytes than remain would be read past the end.
    bool endsInsideUtf8Sequence (const unsigned char* p, std::size_t size) noexcept
    {
        std::size_t continuations = 0;
        for (std::size_t i = size; i > 0 && continuations < 4; --i)
        {
            const auto byte = p[i - 1];
            if ((byte & 0xc0) == 0x80)
            {
                ++continuations;
                continue;
            }

            if ((byte & 0xc0) != 0xc0)
                return false;

            std::size_t extra = 0;
            for (unsigned bit = 0x40; (byte & bit) != 0 && bit > 0x8; bit >>= 1)
                ++extra;

            return continuations < extra;
        }
        return false;
    }

    // What the framework strips from the end of a chunk: 8 zero bytes, its private data, the private
    // data's size as a little-endian 64-bit number and the identifier.
    bool isSoundChunk (const unsigned char* chunk, std::size_t size) noexcept
    {
        const auto idSize = privateDataIdentifier.size();
        if (size < idSize + sizeof (std::uint64_t))
            return true;

        const auto* tail = chunk + size - idSize;
        if (endsInsideUtf8Sequence (tail, idSize))
            return false;

        if (std::memcmp (tail, privateDataIdentifier.data(), idSize) != 0)
            return true;

        const auto privateSize = littleEndian64 (tail - sizeof (std::uint64_t));
        const auto framing = idSize + 2 * sizeof (std::uint64_t);
        return size >= framing && privateSize <= size - framing;
    }

    bool isSoundBank (const unsigned char* bank, std::size_t size) noexcept
    {
        if (size < bankHeadSize || ! startsWith (bank, size, "CcnK"))
            return false;

        const auto chunkSize = static_cast<std::int32_t> (bigEndian32 (bank + bankChunkSizeOffset));
        if (chunkSize < 0 || static_cast<std::size_t> (chunkSize) > size - bankHeadSize)
            return false;

        return isSoundChunk (bank + bankHeadSize, static_cast<std::size_t> (chunkSize));
    }

    bool isSoundVstW (const unsigned char* block, std::size_t size) noexcept
    {
        constexpr std::size_t fixedHeader = 8;
        if (size < fixedHeader || ! startsWith (block, size, "VstW"))
            return false;

        const auto headerSize = static_cast<std::int32_t> (bigEndian32 (block + 4));
        if (headerSize < 0 || static_cast<std::size_t> (headerSize) > size - fixedHeader)
            return false;

        const auto skip = fixedHeader + static_cast<std::size_t> (headerSize);
        return isSoundBank (block + skip, size - skip);
    }

    bool isSoundPresetFile (const unsigned char* file, std::size_t size) noexcept
    {
        // A short preset file is not read as one: the reader hands the whole data on.
        if (size < presetHeadSize)
            return isSoundChunk (file, size);

        const auto listOffset = static_cast<std::int32_t> (littleEndian32 (file + 40));
        if (listOffset < 0 || static_cast<std::size_t> (listOffset) > size - 8)
            return false;

        const auto* list = file + listOffset;
        const auto entryCount = static_cast<std::int32_t> (littleEndian32 (list + 4));
        if (entryCount < 0)
            return false;

        const auto entriesSpace = size - static_cast<std::size_t> (listOffset) - 8;
        if (static_cast<std::size_t> (entryCount) > entriesSpace / presetEntrySize)
            return false;

        for (std::int32_t i = 0; i < entryCount; ++i)
        {
            const auto* entry = list + 8 + presetEntrySize * static_cast<std::size_t> (i);
            if (std::memcmp (entry, "Comp", 4) != 0)
                continue;

            const auto offset = littleEndian64 (entry + 4);
            const auto length = littleEndian64 (entry + 12);
            if (offset > size || length > size - offset)
                return false;

            if (! isSoundVstW (file + offset, static_cast<std::size_t> (length)))
                return false;
        }
        return true;
    }
}

bool isRestorableState (const void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return size == 0;

    const auto* bytes = static_cast<const unsigned char*> (data);

    // The reader hands its data on as an int-sized block.
    if (size > 0x7fffffff)
        return false;

    if (startsWith (bytes, size, "VstW"))
        return isSoundVstW (bytes, size);

    if (startsWith (bytes, size, "CcnK"))
        return isSoundBank (bytes, size);

    if (startsWith (bytes, size, "VST3"))
        return isSoundPresetFile (bytes, size);

    return isSoundChunk (bytes, size);
}
}
