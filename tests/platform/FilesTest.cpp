#include "platform/Files.h"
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
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("settings.txt");

    EXPECT_TRUE (platform::replaceFileContent (file, "first"));
    EXPECT_TRUE (platform::replaceFileContent (file, "second, longer"));
    EXPECT_TRUE (platform::replaceFileContent (file, "3rd"));
    EXPECT_EQ (readText (file), "3rd");
    EXPECT_TRUE (platform::replaceFileContent (file, ""));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (readText (file), "");
    EXPECT_EQ (entriesIn (folder), 1); // no temporary file is left beside it

    // A folder in the way cannot be replaced by a file: it stays, and so does nothing else.
    const auto blocked = folder.getChildFile ("blocked.txt");
    writeText (blocked.getChildFile ("keep.txt"), "kept");
    EXPECT_FALSE (platform::replaceFileContent (blocked, "new"));
    EXPECT_EQ (readText (blocked.getChildFile ("keep.txt")), "kept");
    EXPECT_EQ (entriesIn (folder), 2);

    EXPECT_FALSE (platform::replaceFileContent (folder.getChildFile ("missing/settings.txt"), "x"));
}

TEST (PlatformFiles, AppendToTheEndAndCreateAMissingFile)
{
    const auto file = scratchFolder().getChildFile ("log.txt");

    EXPECT_TRUE (platform::appendToFile (file, "one\n"));
    EXPECT_TRUE (platform::appendToFile (file, "two\n"));
    EXPECT_EQ (readText (file), "one\ntwo\n");

    EXPECT_FALSE (platform::appendToFile (scratchFolder().getChildFile ("missing/log.txt"), "x"));
}
