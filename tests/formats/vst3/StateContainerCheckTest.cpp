#include "vst3/StateContainerCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

void appendBigEndian (Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back (static_cast<unsigned char> (value >> shift));
}

void appendLittleEndian (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<unsigned char> (value >> (8 * i)));
}

void appendText (Bytes& out, const std::string& text)
{
    out.insert (out.end(), text.begin(), text.end());
}

// A chunk as the wrapper saves it: the processor's bytes, 8 zero bytes, the private data, its size
// and the identifier.
Bytes chunkWithTrailer (const std::string& processorState, std::uint64_t claimedPrivateSize = 5)
{
    Bytes chunk (processorState.begin(), processorState.end());
    appendLittleEndian (chunk, 0, 8);
    appendText (chunk, "abcde");
    appendLittleEndian (chunk, claimedPrivateSize, 8);
    appendText (chunk, "JUCEPrivateData");
    return chunk;
}

Bytes bank (const Bytes& chunk, std::int64_t claimedChunkSize)
{
    Bytes out;
    appendText (out, "CcnK");
    appendBigEndian (out, static_cast<std::uint32_t> (152 + chunk.size()));
    appendText (out, "FBCh");
    appendBigEndian (out, 2);
    appendText (out, "QVTX");
    appendBigEndian (out, 0x10504);
    appendBigEndian (out, 0);
    out.resize (out.size() + 128, 0);
    appendBigEndian (out, static_cast<std::uint32_t> (claimedChunkSize));
    out.insert (out.end(), chunk.begin(), chunk.end());
    return out;
}

Bytes container (const Bytes& chunk, std::int64_t claimedChunkSize, std::uint32_t headerSize = 8)
{
    Bytes out;
    appendText (out, "VstW");
    appendBigEndian (out, headerSize);
    appendBigEndian (out, 1);
    appendBigEndian (out, 0);
    if (headerSize >= 8 && headerSize < 1024)
        out.resize (8 + headerSize, 0);
    const auto body = bank (chunk, claimedChunkSize);
    out.insert (out.end(), body.begin(), body.end());
    return out;
}

Bytes container (const Bytes& chunk) { return container (chunk, static_cast<std::int64_t> (chunk.size())); }

// A VST3 preset file: 48-byte head, the "Comp" data, then the chunk list with one entry.
Bytes presetFile (const Bytes& comp, std::uint64_t claimedOffset, std::uint64_t claimedSize, std::uint32_t entryCount = 1)
{
    Bytes out;
    appendText (out, "VST3");
    appendLittleEndian (out, 1, 4);
    out.resize (40, '0');
    const auto listOffset = 48 + comp.size();
    appendLittleEndian (out, listOffset, 4);
    out.resize (48, 0);
    out.insert (out.end(), comp.begin(), comp.end());
    appendText (out, "List");
    appendLittleEndian (out, entryCount, 4);
    appendText (out, "Comp");
    appendLittleEndian (out, claimedOffset, 8);
    appendLittleEndian (out, claimedSize, 8);
    return out;
}

bool check (const Bytes& data) { return lumora::vst3::isRestorableState (data.data(), data.size()); }

Bytes prefix (const Bytes& data, std::size_t size) { return Bytes (data.begin(), data.begin() + static_cast<std::ptrdiff_t> (size)); }
}

TEST (StateContainerCheck, AcceptsWhatTheWrapperSavesInEveryForm)
{
    const auto chunk = chunkWithTrailer ("<Root/>");
    const auto saved = container (chunk);
    const auto comp = container (chunk);

    const std::pair<const char*, Bytes> cases[] {
        { "container", saved },
        { "bank without header", bank (chunk, static_cast<std::int64_t> (chunk.size())) },
        { "bare chunk", chunk },
        { "bare text", Bytes { 'a', 'b', 'c' } },
        { "nothing", Bytes {} },
        { "container with a longer header", container (chunk, static_cast<std::int64_t> (chunk.size()), 12) },
        { "container with bytes after the chunk", [&]
          { auto c = saved; c.push_back (7); return c; }() },
        { "preset file", presetFile (comp, 48, comp.size()) },
        { "short preset file", Bytes { 'V', 'S', 'T', '3', 0, 0 } },
    };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (check (data));
    }
}

TEST (StateContainerCheck, RefusesEveryTruncatedContainer)
{
    const auto saved = container (chunkWithTrailer ("<Root><Knob0>0.5</Knob0></Root>"));
    for (std::size_t size = 4; size < saved.size(); ++size)
    {
        SCOPED_TRACE (size);
        EXPECT_FALSE (check (prefix (saved, size)));
    }

    const Bytes bankData (saved.begin() + 16, saved.end());
    for (std::size_t size = 4; size < bankData.size(); ++size)
    {
        SCOPED_TRACE (size);
        EXPECT_FALSE (check (prefix (bankData, size)));
    }
}

TEST (StateContainerCheck, RefusesMalformedHeadersAndSizes)
{
    const auto chunk = chunkWithTrailer ("<Root/>");
    const auto size = static_cast<std::int64_t> (chunk.size());

    auto innerMagicWrong = container (chunk);
    innerMagicWrong[16] = 'X';

    const std::pair<const char*, Bytes> cases[] {
        { "negative chunk size", container (chunk, -1) },
        { "chunk size beyond the data", container (chunk, size + 1) },
        { "header size beyond the data", container (chunk, size, 0x7ffffff0) },
        { "negative header size", container (chunk, size, 0xfffffff8) },
        { "no bank behind the header", innerMagicWrong },
        { "private data larger than the chunk", container (chunkWithTrailer ("<Root/>", 1000)) },
        { "private data size wrapping around", container (chunkWithTrailer ("", ~std::uint64_t (0) - 20)) },
        { "bare chunk with a bad trailer", chunkWithTrailer ("x", 40) },
    };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (check (data));
    }
}

TEST (StateContainerCheck, RefusesPresetFilesWhoseListOrEntriesLeaveTheData)
{
    const auto comp = container (chunkWithTrailer ("<Root/>"));

    auto listBeyondEnd = presetFile (comp, 48, comp.size());
    listBeyondEnd[40] = 0xff;
    listBeyondEnd[41] = 0xff;

    const std::pair<const char*, Bytes> cases[] {
        { "list beyond the end", listBeyondEnd },
        { "entries beyond the end", presetFile (comp, 48, comp.size(), 2) },
        { "negative entry count", presetFile (comp, 48, comp.size(), 0xffffffff) },
        { "data beyond the end", presetFile (comp, 48, comp.size() + 100) },
        { "offset and size wrapping around", presetFile (comp, 48, ~std::uint64_t (0) - 40) },
        { "entry that is no container", presetFile (comp, 49, comp.size() - 1) },
    };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (check (data));
    }
}

TEST (StateContainerCheck, RefusesATrailerWhoseLastCharacterIsCutOff)
{
    // The trailer test reads the last bytes as UTF-8: a lead byte there must not pull in bytes
    // beyond the end.
    Bytes data (40, 'a');
    data.back() = 0xf0;
    EXPECT_FALSE (check (data));

    data.back() = 0x80;
    EXPECT_TRUE (check (data));
}
