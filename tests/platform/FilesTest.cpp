#include "platform/Files.h"
#include "platform/FileNames.h"
#include "support/FlushRecorder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#if ! defined(_WIN32)
    #include <fcntl.h>
    #include <unistd.h>
#endif

using namespace lumora::test;

namespace
{
juce::File scratchFolder()
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("files");
    folder.createDirectory();
    return folder;
}

juce::File emptyScratchFolder()
{
    scratchFolder().deleteRecursively();
    return scratchFolder();
}

int entriesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}
}

TEST (PlatformFiles, WriteAFileWholeOrLeaveItAsItWas)
{
    for (const auto durability : { platform::Durability::crash, platform::Durability::powerCut })
    {
        SCOPED_TRACE (durability == platform::Durability::crash ? "crash" : "power cut");
        const auto folder = emptyScratchFolder();
        const auto file = folder.getChildFile ("settings.txt");

        EXPECT_TRUE (platform::replaceFileContent (file, "first", durability));
        EXPECT_TRUE (platform::replaceFileContent (file, "second, longer", durability));
        EXPECT_TRUE (platform::replaceFileContent (file, "3rd", durability));
        EXPECT_EQ (readText (file), "3rd");
        EXPECT_TRUE (platform::replaceFileContent (file, "", durability));
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (readText (file), "");
        EXPECT_EQ (entriesIn (folder), 1); // no temporary file is left beside it

        // A folder in the way cannot be replaced by a file: it stays, and so does nothing else.
        const auto blocked = folder.getChildFile ("blocked.txt");
        writeText (blocked.getChildFile ("keep.txt"), "kept");
        EXPECT_FALSE (platform::replaceFileContent (blocked, "new", durability));
        EXPECT_EQ (readText (blocked.getChildFile ("keep.txt")), "kept");
        EXPECT_EQ (entriesIn (folder), 2);

        EXPECT_FALSE (platform::replaceFileContent (folder.getChildFile ("missing/settings.txt"), "x", durability));

        // A new file is written only where nothing has its name.
        EXPECT_FALSE (platform::writeNewFile (file, "new", durability));
        EXPECT_EQ (readText (file), "");
        EXPECT_FALSE (platform::writeNewFile (blocked, "new", durability));
        EXPECT_EQ (readText (blocked.getChildFile ("keep.txt")), "kept");
        EXPECT_TRUE (platform::writeNewFile (folder.getChildFile ("copy.fxb"), "copy", durability));
        EXPECT_EQ (readText (folder.getChildFile ("copy.fxb")), "copy");
        EXPECT_EQ (entriesIn (folder), 3);
    }
}

TEST (PlatformFiles, FlushesTheTextBeforeTheRenameAndTheFolderAfterItOnlyAgainstAPowerCut)
{
    if (! lumora::test::FlushRecorder::canRecord())
        GTEST_SKIP() << "the test program can see the flushes on Linux only";

    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("preset.fxb");

    {
        const lumora::test::FlushRecorder flushes;
        ASSERT_TRUE (platform::replaceFileContent (file, "first", platform::Durability::crash));
        EXPECT_EQ (flushes.flushedPaths().joinIntoString ("|"), "");
    }

    const lumora::test::FlushRecorder flushes;
    ASSERT_TRUE (platform::replaceFileContent (file, "second", platform::Durability::powerCut));
    const auto flushed = flushes.flushedPaths();
    ASSERT_EQ (flushed.size(), 2) << flushed.joinIntoString ("|");

    // The text while it still has its temporary name beside the target, that is before the
    // rename; then the folder, which holds the rename.
    EXPECT_EQ (juce::File (flushed[0]).getParentDirectory(), folder);
    EXPECT_TRUE (juce::File (flushed[0]).getFileName().startsWith (".new-")) << flushed[0];
    EXPECT_TRUE (platform::isTemporaryFileName (juce::File (flushed[0]).getFileName())) << flushed[0];
    EXPECT_EQ (juce::File (flushed[1]), folder);
    EXPECT_EQ (readText (file), "second");
}

TEST (PlatformFiles, KnowTheirOwnTemporaryFilesByTheWholeName)
{
    const std::pair<const char*, bool> cases[] {
        { ".new-3fa9c2e1d0b4a5c6", true }, // as every write names them now
        { ".new-00000000000000ff", true },
        { ".new-", false },
        { ".new-3FA9", false },
        { ".new-1ffffffffffffffff", false },
        { "new-3fa9", false },
        { ".new-3fa9.fxb", false },
        // As earlier versions named them after the target; some may still stand.
        { ".Warm.fxb.new-3fa9c2e1d0b4", true },
        { ".IP.txt.new-0", true },
        { ".Warm.fxb.new-ffffffffffffffff", true },
        { ".a.new-1.new-2b", true }, // the temporary file of "a.new-1"
        { ".Warm.fxb", false },
        { "Warm.fxb.new-3fa9", false },
        { "..new-3fa9", false }, // no target name
        { ".Warm.fxb.new-", false },
        { ".Warm.fxb.new-3FA9", false },
        { ".Warm.fxb.new-1ffffffffffffffff", false }, // more digits than 64 bits take
        { ".Warm.fxb.new-3fa9.fxb", false },
        { ".Warm.fxb.old-3fa9", false },
        { ".Warm_temp3fa9.fxb", false },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (platform::isTemporaryFileName (name), expected);
    }
}

TEST (PlatformFiles, ClearOnlyTheTemporaryFilesThatEarlierWritesLeftBehind)
{
    const struct
    {
        const char* name;
        bool old, folder, cleared;
    } entries[] {
        { ".new-3fa9c2e1d0b4a5c6", true, false, true }, // of this file or another: the name does not tell
        { ".new-5b00000000000000", false, false, false }, // another writer's, at work right now
        { ".new-2c00000000000000", true, true, false },
        // Named after the target, as earlier versions named them.
        { ".settings.txt.new-3fa9c2e1d0b4", true, false, true },
        { ".settings.txt.new-0", true, false, true },
        { ".settings.txt.new-5b", false, false, false }, // another writer's, at work right now
        { ".settings.txt.new-2c", true, true, false }, // a folder is nobody's temporary file
        { ".other.txt.new-3fa9", true, false, false }, // another file's, which its own next write clears
        { ".settings.txt.new-3FA9", true, false, false },
        { ".settings.txt.new-3fa9.bak", true, false, false },
        { "settings.txt.new-3fa9", true, false, false },
    };

    const std::pair<const char*, std::function<bool (const juce::File&)>> writes[] {
        { "replace", [] (const juce::File& file)
          { return platform::replaceFileContent (file, "new", platform::Durability::crash); } },
        { "new file", [] (const juce::File& file)
          { return platform::writeNewFile (file, "new", platform::Durability::powerCut); } },
    };

    for (const auto& [writeName, write] : writes)
    {
        SCOPED_TRACE (writeName);
        const auto folder = emptyScratchFolder();

        for (const auto& entry : entries)
        {
            const auto file = folder.getChildFile (entry.name);
            if (entry.folder)
            {
                ASSERT_TRUE (file.createDirectory().wasOk());
            }
            else
            {
                writeText (file, "cut short");
            }
            // A write that a crash ended a while ago. The framework cannot date a folder on
            // Windows; a young one stays just as well.
            if (entry.old && ! file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)))
            {
                ASSERT_TRUE (entry.folder);
            }
        }

        ASSERT_TRUE (write (folder.getChildFile ("settings.txt")));
        EXPECT_EQ (readText (folder.getChildFile ("settings.txt")), "new");

        for (const auto& entry : entries)
        {
            SCOPED_TRACE (entry.name);
            EXPECT_EQ (folder.getChildFile (entry.name).exists(), ! entry.cleared);
        }
    }
}

TEST (PlatformFiles, WriteAFileUnderTheLongestNameItsFolderTakes)
{
    const auto folder = emptyScratchFolder();
    const auto limit = platform::nameLength (folder, {}).limit;
    ASSERT_GE (limit, 21u);

    // A name of exactly the limit, and one of half as many letters of two bytes on Linux.
    const juce::String longest = juce::String::repeatedString ("a", static_cast<int> (limit));
    const juce::String accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), static_cast<int> (limit / 2));

    for (const auto& name : { longest, accented })
    {
        SCOPED_TRACE (name.length());
        EXPECT_LE (platform::nameLength (folder, name).length, limit);
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (platform::writeNewFile (file, "new", platform::Durability::powerCut));
        EXPECT_TRUE (platform::replaceFileContent (file, "replaced", platform::Durability::crash));
        EXPECT_EQ (readText (file), "replaced");
    }
    EXPECT_EQ (entriesIn (folder), 2);

#if ! defined(_WIN32) // wine opens longer paths than Windows programs unaware of them can
    // One more is refused by the system, and nothing stays behind.
    EXPECT_FALSE (platform::writeNewFile (folder.getChildFile (longest + "a"), "new", platform::Durability::crash));
    EXPECT_EQ (entriesIn (folder), 2);
#endif
}

TEST (PlatformFiles, AppendToTheEndAndCreateAMissingFile)
{
    const auto file = scratchFolder().getChildFile ("log.txt");

    EXPECT_TRUE (platform::appendToFile (file, "one\n"));
    EXPECT_TRUE (platform::appendToFile (file, "two\n"));
    EXPECT_EQ (readText (file), "one\ntwo\n");

    EXPECT_FALSE (platform::appendToFile (scratchFolder().getChildFile ("missing/log.txt"), "x"));
}

TEST (PlatformFiles, AppendOnlyToARegularFileAndNeverWait)
{
#if defined(_WIN32)
    GTEST_SKIP() << "FIFOs and links to devices are what Linux folders hold";
#else
    const auto folder = emptyScratchFolder();
    const auto logged = folder.getChildFile ("elsewhere.txt");
    writeText (logged, "");

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool appended;
    } cases[] {
        { "a FIFO nobody reads", [] (const juce::File& file)
          { return makeFifo (file); },
          false },
        { "a link to a device", [] (const juce::File& file)
          { return juce::File ("/dev/null").createSymbolicLink (file, false); },
          false },
        { "a link to a regular file", [&logged] (const juce::File& file)
          { return logged.createSymbolicLink (file, false); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name) + ".txt");
        ASSERT_TRUE (c.make (file));

        // In vain unless the append waits for a reader, which it must not.
        const FifoRescue rescue (file, std::chrono::seconds (2), FifoRescue::Stuck::writer);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (platform::appendToFile (file, "line\n"), c.appended);
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));
    }
    EXPECT_EQ (readText (logged), "line\n");

    // A FIFO that has a reader is opened at once, and still not written.
    const auto fifo = folder.getChildFile ("read.txt");
    ASSERT_TRUE (makeFifo (fifo));
    const int reader = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE (reader, 0);
    EXPECT_FALSE (platform::appendToFile (fifo, "line\n"));
    char buffer[8];
    EXPECT_LE (::read (reader, buffer, sizeof (buffer)), 0);
    ::close (reader);
#endif
}
