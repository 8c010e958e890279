#include "platform/Files.h"
#include "support/FlushRecorder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace lumora::test;

namespace
{
juce::File scratchFolder()
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("files");
    folder.createDirectory();
    return folder;
}

int entriesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}
}

TEST (PlatformFiles, ReplaceAFileWholeOrLeaveItAsItWas)
{
    for (const auto durability : { platform::Durability::crash, platform::Durability::powerCut })
    {
        SCOPED_TRACE (durability == platform::Durability::crash ? "crash" : "power cut");
        auto folder = scratchFolder();
        folder.deleteRecursively();
        folder = scratchFolder();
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
    EXPECT_TRUE (juce::File (flushed[0]).getFileName().startsWith (".preset.fxb.new-")) << flushed[0];
    EXPECT_EQ (juce::File (flushed[1]), folder);
    EXPECT_EQ (readText (file), "second");
}

TEST (PlatformFiles, AppendToTheEndAndCreateAMissingFile)
{
    const auto file = scratchFolder().getChildFile ("log.txt");

    EXPECT_TRUE (platform::appendToFile (file, "one\n"));
    EXPECT_TRUE (platform::appendToFile (file, "two\n"));
    EXPECT_EQ (readText (file), "one\ntwo\n");

    EXPECT_FALSE (platform::appendToFile (scratchFolder().getChildFile ("missing/log.txt"), "x"));
}
