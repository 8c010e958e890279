#include "platform/FileManager.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace lumora::test;

// The Linux build hands the folder to xdg-open, which a test can stand in for on PATH; Windows
// opens Explorer through the shell, which a test cannot catch.
#if ! defined(_WIN32)
    #include "support/StandInProgram.h"

TEST (PlatformFileManager, GetsTheFolderAsOneArgumentAndNoShellReadsItsName)
{
    const StandInProgram fileManager ("xdg-open");

    const auto folder = fileManager.home.getChildFile ("a \"quoted\" name; touch semicolon $(touch dollar) `touch backtick` 'x");
    ASSERT_TRUE (folder.createDirectory());
    const auto preset = folder.getChildFile ("Kick.fxb");
    ASSERT_TRUE (preset.create());

    // A folder opens itself, a file the folder that holds it.
    for (const auto& entry : { folder, preset })
    {
        ASSERT_TRUE (platform::revealInFileManager (entry));
        EXPECT_EQ (fileManager.takeRuns (1), std::vector<std::string> { "1|" + folder.getFullPathName().toStdString() });
    }

    for (const auto* made : { "semicolon", "dollar", "backtick" })
        EXPECT_FALSE (fileManager.home.getChildFile (made).exists()) << made;
}
#endif

TEST (PlatformFileManager, RefusesAnEntryThatIsNotThere)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumora-missing/Kick.fxb");
    EXPECT_FALSE (platform::revealInFileManager (missing));
}
