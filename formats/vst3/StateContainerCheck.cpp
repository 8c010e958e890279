#include "StateContainerCheck.h"

#include <algorithm>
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

    void writeBigEndian32 (unsigned char* p, std::uint32_t value) noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char> (value >> (24 - 8 * i));
    }

    // The chunk size is taken as the smaller of the field and the bytes after it, and written back.
    bool prepareBank (unsigned char* bank, std::size_t size) noexcept
    {
        if (size < bankHeadSize || ! startsWith (bank, size, "CcnK"))
            return false;

        const auto chunkSize = std::min<std::size_t> (bigEndian32 (bank + bankChunkSizeOffset), size - bankHeadSize);
        writeBigEndian32 (bank + bankChunkSizeOffset, static_cast<std::uint32_t> (chunkSize));
        return isSoundChunk (bank + bankHeadSize, chunkSize);
    }

    bool prepareVstW (unsigned char* block, std::size_t size) noexcept
    {
        constexpr std::size_t fixedHeader = 8;
        if (size < fixedHeader || ! startsWith (block, size, "VstW"))
            return false;

        const auto headerSize = static_cast<std::int32_t> (bigEndian32 (block + 4));
        if (headerSize < 0 || static_cast<std::size_t> (headerSize) > size - fixedHeader)
            return false;

        const auto skip = fixedHeader + static_cast<std::size_t> (headerSize);
        return prepareBank (block + skip, size - skip);
    }

    bool preparePresetFile (unsigned char* file, std::size_t size) noexcept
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

            if (! prepareVstW (file + offset, static_cast<std::size_t> (length)))
                return false;
        }
        return true;
    }
}

std::optional<std::vector<unsigned char>> readableState (const void* data, std::size_t size)
{
    // The reader hands its data on as an int-sized block.
    if ((data == nullptr && size != 0) || size > 0x7fffffff)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::vector<unsigned char> prepared (bytes, bytes + size);
    auto* p = prepared.data();

    const auto readable = startsWith (p, size, "VstW")   ? prepareVstW (p, size)
                          : startsWith (p, size, "CcnK") ? prepareBank (p, size)
                          : startsWith (p, size, "VST3") ? preparePresetFile (p, size)
                                                         : isSoundChunk (p, size);
    if (! readable)
        return std::nullopt;

    return prepared;
}
}
