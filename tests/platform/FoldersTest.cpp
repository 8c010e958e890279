/*
 * Checks where the platform layer finds the per-user data folder and how ensureFolder reports what
 * happened. On Windows the expected paths come from variables that the test prefix exports.
 * Elsewhere the test sets HOME and XDG_DATA_HOME itself, and a guard puts them back afterwards.
 * The shared tests build nested folders under the data folder, sort failures into their kinds, and
 * let six threads make the same path at once.
 */
#include "platform/Folders.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace lumora::test;

LUMORA_THREADED_SUITE (PlatformFolders);

#if defined(_WIN32)
TEST (PlatformFolders, AskTheShellForTheLocalApplicationDataAndDocumentsFolders)
{
    // The test prefix points the shell's folders at this test's home (tests/support/TemporaryHome).
    const auto data = juce::File (juce::SystemStats::getEnvironmentVariable ("LUMORA_LOCAL_APPDATA", {}));
    const auto documents = juce::File (juce::SystemStats::getEnvironmentVariable ("LUMORA_DOCUMENTS", {}));

    ASSERT_TRUE (data.isDirectory());
    EXPECT_EQ (platform::localAppDataFolder(), data);
    EXPECT_EQ (platform::documentsFolder(), documents);
    EXPECT_TRUE (data.getFullPathName().containsChar ('\\')) << "Windows paths use backslashes";
}

#else
namespace
{
// Saves HOME and XDG_DATA_HOME when it is made and writes them back when it is destroyed, so the
// changes below do not reach later tests in the same process.
struct ScopedEnvironment
{
    ScopedEnvironment()
        : home (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
        , dataHome (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
    {
    }

    ~ScopedEnvironment()
    {
        setenv ("HOME", home.toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", dataHome.toRawUTF8(), 1);
    }

    juce::String home, dataHome;
};
}

TEST (PlatformFolders, FindTheLocalApplicationDataFolder)
{
    const ScopedEnvironment restore;

    setenv ("HOME", "/home/someone", 1);
    setenv ("XDG_DATA_HOME", "/data/someone", 1);
    EXPECT_EQ (platform::localAppDataFolder(), juce::File ("/data/someone"));

    setenv ("XDG_DATA_HOME", "relative/path", 1); // only an absolute path counts
    // A relative value falls back to HOME followed by .local/share.
    EXPECT_EQ (platform::localAppDataFolder(), juce::File ("/home/someone/.local/share"));

    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (platform::localAppDataFolder(), juce::File ("/home/someone/.local/share"));

    unsetenv ("HOME");
    // Without HOME there is no folder to fall back on, so the result is empty.
    EXPECT_EQ (platform::localAppDataFolder(), std::nullopt);
}

#endif

TEST (PlatformFolders, TellWhyAFolderCouldNotBeMade)
{
    const auto base = platform::localAppDataFolder().value_or (juce::File());
    ASSERT_TRUE (base.isDirectory());

    EXPECT_EQ (platform::ensureFolder (base), platform::FolderResult::exists);
    EXPECT_EQ (platform::ensureFolder (base.getChildFile ("a/b/c")), platform::FolderResult::created);
    EXPECT_TRUE (base.getChildFile ("a/b/c").isDirectory());

    writeText (base.getChildFile ("file"), "x");
    // A file at the path, or a file partway along it, gives cannotCreate rather than noRights.
    EXPECT_EQ (platform::ensureFolder (base.getChildFile ("file")), platform::FolderResult::cannotCreate);
    EXPECT_EQ (platform::ensureFolder (base.getChildFile ("file/below")), platform::FolderResult::cannotCreate);

    const ScopedUnprivilegedUser nobody;
    // Without root the noRights case cannot be produced, so the test ends as skipped.
    if (! nobody.isActive())
        GTEST_SKIP() << "needs root to act as another user";

    EXPECT_EQ (platform::ensureFolder (base.getChildFile ("x/y")), platform::FolderResult::noRights);
}

TEST (PlatformFolders, MakeTheSameFoldersForEveryoneWhoAsksAtOnce)
{
    // Two processes of the user's that start together make their settings folders together.
    const auto base = platform::localAppDataFolder().value_or (juce::File());
    ASSERT_TRUE (base.isDirectory());

    // Each round uses a fresh four-level path, so the threads can collide at every level, and
    // forty rounds give the race many chances to show.
    for (int round = 0; round < 40; ++round)
    {
        const auto folder = base.getChildFile ("round" + juce::String (round) + "/maker/product/1");
        std::vector<platform::FolderResult> results (6);
        {
            // The jthreads join when this block closes, so every result is written before it is
            // read below.
            std::vector<std::jthread> askers;
            for (auto& result : results)
                askers.emplace_back ([&result, folder]
                                     { result = platform::ensureFolder (folder); });
        }

        for (const auto result : results)
            ASSERT_TRUE (result == platform::FolderResult::created || result == platform::FolderResult::exists) << "round " << round;
    }
}
