#include "platform/FileManager.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumora::test;

// The Linux build hands the folder to xdg-open, which a test can stand in for on PATH; Windows
// opens Explorer through the shell, which a test cannot catch.
#if ! defined(_WIN32)
namespace
{
/** Puts a file manager of the test's own first on PATH: it writes the number of its arguments
    and its first argument into a file, and the test reads what the real one would have got. */
struct FakeFileManager
{
    FakeFileManager()
        : oldPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        const auto bin = home.getChildFile ("bin");
        bin.createDirectory();
        const auto program = bin.getChildFile ("xdg-open");
        writeText (program, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$HOME/received.part\"\nmv \"$HOME/received.part\" \"$HOME/received\"\n");
        program.setExecutePermission (true);
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        home.setAsCurrentWorkingDirectory();
    }

    ~FakeFileManager() { setenv ("PATH", oldPath.toRawUTF8(), 1); }

    /** What the file manager received, once it has run. */
    std::string received() const
    {
        const auto file = home.getChildFile ("received");
        waitUntil ([&file]
                   { return file.existsAsFile(); });
        const auto text = readText (file);
        file.deleteFile();
        return text;
    }

    juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::String oldPath;
};
}

TEST (PlatformFileManager, GetsTheFolderAsOneArgumentAndNoShellReadsItsName)
{
    const FakeFileManager fileManager;

    const auto folder = fileManager.home.getChildFile ("a \"quoted\" name; touch semicolon $(touch dollar) `touch backtick` 'x");
    ASSERT_TRUE (folder.createDirectory());
    const auto preset = folder.getChildFile ("Kick.fxb");
    ASSERT_TRUE (preset.create());

    // A folder opens itself, a file the folder that holds it.
    for (const auto& entry : { folder, preset })
    {
        ASSERT_TRUE (platform::revealInFileManager (entry));
        EXPECT_EQ (fileManager.received(), "1|" + folder.getFullPathName().toStdString());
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
