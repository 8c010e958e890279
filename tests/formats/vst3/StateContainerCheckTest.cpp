/*
 * Tests lumora::vst3::readableState, which either refuses saved plugin state or returns a copy of
 * the same length in which at most the chunk-size field has been lowered. The helpers build each
 * form by hand. chunkWithTrailer makes a chunk with a private-data trailer. bank wraps that chunk
 * behind a 160-byte head whose last four bytes hold the chunk size, and container puts a "VstW"
 * header in front of a bank. presetFile embeds a container in a preset file with a chunk list.
 * chunkTheReaderTakes replays the reader's steps on the prepared bytes to show what the processor
 * would receive.
 */
#include "vst3/StateContainerCheck.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

LUMORA_FAST_TESTS;

namespace
{
using Bytes = std::vector<unsigned char>;

// Writes the four bytes most significant first, so 0x10504 becomes 00 01 05 04.
void appendBigEndian (Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back (static_cast<unsigned char> (value >> shift));
}

// Writes the lowest `bytes` bytes, least significant first; value 5 with 8 bytes gives 05 followed
// by seven zeros.
void appendLittleEndian (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<unsigned char> (value >> (8 * i)));
}

// Appends only the characters, with no terminating zero.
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
    // The default 5 equals the length of "abcde" just above; tests pass larger values so that the
    // trailer claims more private data than the chunk holds.
    appendLittleEndian (chunk, claimedPrivateSize, 8);
    appendText (chunk, "JUCEPrivateData");
    return chunk;
}

Bytes bank (const Bytes& chunk, std::int64_t claimedChunkSize)
{
    Bytes out;
    appendText (out, "CcnK");
    // This size counts every byte after the first eight, that is the 152 remaining head bytes plus
    // the chunk: a 43-byte chunk gives 195.
    appendBigEndian (out, static_cast<std::uint32_t> (152 + chunk.size()));
    appendText (out, "FBCh");
    appendBigEndian (out, 2);
    appendText (out, "QVTX");
    appendBigEndian (out, 0x10504);
    appendBigEndian (out, 0);
    // Zero padding that brings the head to offset 156, where the chunk-size field sits.
    out.resize (out.size() + 128, 0);
    // The claim is cut to 32 bits, so 0xfffffff0 is stored as it is and need not match the chunk
    // that follows.
    appendBigEndian (out, static_cast<std::uint32_t> (claimedChunkSize));
    // The chunk always starts at offset 160, so a bank is 160 + chunk.size() bytes long whatever
    // size was claimed.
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
    // Header sizes of 8 to 1023 get zero padding up to 8 + headerSize bytes: 8 adds nothing and 12
    // adds four. Any other size adds no padding, so the bank starts at byte 16 while the header
    // claims it lies elsewhere.
    if (headerSize >= 8 && headerSize < 1024)
        out.resize (8 + headerSize, 0);
    const auto body = bank (chunk, claimedChunkSize);
    out.insert (out.end(), body.begin(), body.end());
    return out;
}

// The form the tests treat as the wrapper's own: a true chunk size and an 8-byte header, which
// puts the chunk-size field at byte 172 and the chunk at byte 176.
Bytes container (const Bytes& chunk) { return container (chunk, static_cast<std::int64_t> (chunk.size())); }

// A VST3 preset file: 48-byte head, the "Comp" data, then the chunk list with one entry.
Bytes presetFile (const Bytes& comp, std::uint64_t claimedOffset, std::uint64_t claimedSize, std::uint32_t entryCount = 1)
{
    Bytes out;
    appendText (out, "VST3");
    appendLittleEndian (out, 1, 4);
    // Bytes 8 to 39 are filled with the character '0'.
    out.resize (40, '0');
    const auto listOffset = 48 + comp.size();
    // The list offset takes four bytes at byte 40, which the list-offset test overwrites; bytes 44
    // to 47 are then zeroed.
    appendLittleEndian (out, listOffset, 4);
    out.resize (48, 0);
    out.insert (out.end(), comp.begin(), comp.end());
    appendText (out, "List");
    // Each entry takes 20 bytes ("Comp", an 8-byte offset, an 8-byte size), so any count above 1
    // points past the end.
    appendLittleEndian (out, entryCount, 4);
    appendText (out, "Comp");
    // A correct entry passes 48 and comp.size(); tests pass other values to point the entry
    // elsewhere.
    appendLittleEndian (out, claimedOffset, 8);
    appendLittleEndian (out, claimedSize, 8);
    return out;
}

// A result without a value means the state was refused; check reduces this to a yes or no.
std::optional<Bytes> prepare (const Bytes& data) { return lumora::vst3::readableState (data.data(), data.size()); }

bool check (const Bytes& data) { return prepare (data).has_value(); }

// size must not exceed data.size().
Bytes prefix (const Bytes& data, std::size_t size) { return Bytes (data.begin(), data.begin() + static_cast<std::ptrdiff_t> (size)); }

// Needs offset + 3 to lie inside data.
std::uint32_t bigEndianAt (const Bytes& data, std::size_t offset)
{
    return (std::uint32_t (data[offset]) << 24) | (std::uint32_t (data[offset + 1]) << 16) | (std::uint32_t (data[offset + 2]) << 8) | data[offset + 3];
}

/** The bytes the framework's reader hands to the processor from a prepared container: it skips the
    header, reads the chunk-size field and takes that many bytes, as long as they are there. */
std::optional<Bytes> chunkTheReaderTakes (const Bytes& prepared)
{
    // A bare bank starts at byte 0; after a "VstW" header it starts at 8 plus the header size
    // stored in bytes 4 to 7.
    std::size_t bank = 0;
    if (prepared.size() >= 8 && std::equal (prepared.begin(), prepared.begin() + 4, "VstW"))
        bank = 8 + bigEndianAt (prepared, 4);

    // Expects the prepared bytes to hold at least the whole 160-byte head of the bank.
    const auto field = bigEndianAt (prepared, bank + 156);
    const auto chunkStart = bank + 160;
    // If the field is above 0x7fffffff or longer than the bytes left after the head, the result is
    // nullopt. A prepared container whose field still overstates the chunk therefore fails the
    // ASSERT_TRUE in the caller.
    if (field > 0x7fffffff || field > prepared.size() - chunkStart)
        return std::nullopt;
    return Bytes (prepared.begin() + static_cast<std::ptrdiff_t> (chunkStart), prepared.begin() + static_cast<std::ptrdiff_t> (chunkStart + field));
}
}

TEST (StateContainerCheck, GivesTheProcessorTheSmallerOfTheChunkSizeAndTheBytesThatRemain)
{
    const auto chunk = chunkWithTrailer ("<Root><Knob0>0.5</Knob0></Root>");
    const auto size = static_cast<std::int64_t> (chunk.size());

    struct Case
    {
        const char* name;
        Bytes data;
        std::size_t expectedChunkSize;
    };
    // A claim larger than the data (for example 167 for a 67-byte chunk, or 0xfffffff0) must come
    // out as the whole chunk. A smaller claim, such as 47, yields exactly that many leading bytes.
    const Case cases[] {
        { "exact", container (chunk), chunk.size() },
        { "chunk size too large", container (chunk, size + 100), chunk.size() },
        { "chunk size beyond 2 GB", container (chunk, 0xfffffff0), chunk.size() },
        { "chunk size too small", container (chunk, size - 20), chunk.size() - 20 },
        { "chunk size zero", container (chunk, 0), 0 },
        { "header size of 12", container (chunk, size, 12), chunk.size() },
        { "header size of 12, chunk size too large", container (chunk, size + 1, 12), chunk.size() },
        { "bank without header, chunk size too large", bank (chunk, size + 7), chunk.size() },
        { "bank without header, chunk size too small", bank (chunk, 9), 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto prepared = prepare (c.data);
        ASSERT_TRUE (prepared.has_value());
        // The prepared copy keeps the input's length, so any change is made in place.
        ASSERT_EQ (prepared->size(), c.data.size());

        const auto taken = chunkTheReaderTakes (*prepared);
        ASSERT_TRUE (taken.has_value());
        EXPECT_EQ (*taken, prefix (chunk, c.expectedChunkSize));
    }
}

TEST (StateContainerCheck, ChangesNothingButAChunkSizeThatDoesNotFit)
{
    const auto chunk = chunkWithTrailer ("<Root/>");
    // Well-formed input comes back byte for byte, with or without a container around it.
    const auto exact = container (chunk);
    EXPECT_EQ (prepare (exact), exact);

    const Bytes bare (chunk.begin(), chunk.end());
    EXPECT_EQ (prepare (bare), bare);

    auto tooLarge = container (chunk, static_cast<std::int64_t> (chunk.size()) + 1);
    const auto prepared = prepare (tooLarge);
    ASSERT_TRUE (prepared.has_value());
    // The 44-byte claim for the 43-byte chunk has been lowered to 43.
    EXPECT_EQ (bigEndianAt (*prepared, 172), chunk.size());
    // Byte 175 is the low byte of that field. Applying the same change to the input and finding it
    // equal to the prepared copy shows that no other byte changed.
    tooLarge[175] = static_cast<unsigned char> (tooLarge[175] - 1);
    EXPECT_EQ (*prepared, tooLarge);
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

TEST (StateContainerCheck, RefusesAContainerCutBeforeItsChunkSizeAndTakesTheRestOfOneCutLater)
{
    const auto saved = container (chunkWithTrailer ("<Root><Knob0>0.5</Knob0></Root>"));
    // The same bank with the 16-byte "VstW" header removed.
    const Bytes bankData (saved.begin() + 16, saved.end());

    // The head ends after the chunk-size field: at byte 176 in a container and at byte 160 in a
    // bare bank.
    for (const auto& [data, headSize] : { std::pair { saved, std::size_t (176) }, std::pair { bankData, std::size_t (160) } })
    {
        for (std::size_t size = 4; size < data.size(); ++size)
        {
            SCOPED_TRACE (size);
            const auto prepared = prepare (prefix (data, size));
            // A cut inside the head is refused. A cut after it is accepted with the field lowered
            // to what remains, so a container cut to 200 bytes hands over 24 chunk bytes.
            EXPECT_EQ (prepared.has_value(), size >= headSize);
            if (prepared.has_value())
            {
                EXPECT_EQ (chunkTheReaderTakes (*prepared)->size(), size - headSize);
            }
        }
    }
}

TEST (StateContainerCheck, RefusesMalformedHeadersAndSizes)
{
    const auto chunk = chunkWithTrailer ("<Root/>");
    const auto size = static_cast<std::int64_t> (chunk.size());

    auto innerMagicWrong = container (chunk);
    // Byte 16 is the first byte of "CcnK" in the bank behind the 8-byte header, so the header now
    // points at something that is not a bank.
    innerMagicWrong[16] = 'X';

    const std::pair<const char*, Bytes> cases[] {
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
    // Bytes 40 and 41 are the low half of the list offset, which raises it to at least 0xffff, far
    // beyond the 291 bytes of the file.
    listBeyondEnd[40] = 0xff;
    listBeyondEnd[41] = 0xff;

    // Offset 49 with one byte less starts the entry inside "VstW", so the entry does not begin
    // with a container.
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

    // A continuation byte starts no sequence, so the same data with it in the last place is
    // accepted.
    data.back() = 0x80;
    EXPECT_TRUE (check (data));
}
