#include "TemporaryHome.h"

#include "ChildProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#if defined(_WIN32)
    #include <windows.h>
#endif

namespace lumora::test
{
TemporaryHome::TemporaryHome()
{
    // A random name: parallel test processes that looked for a free name at once picked the same
    // folder, and one of them deleted the other's files.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumora-test-home-" + juce::Uuid().toString());
    folder.createDirectory();
    folder.getChildFile ("data").createDirectory();

#if defined(_WIN32)
    // The test prefix of wine names the shell's local application-data and Documents folders by
    // these variables (tools/windows/wine-run.sh); the shell reads them at every call.
    folder.getChildFile ("Documents").createDirectory();
    ::SetEnvironmentVariableW (L"LUMORA_DOCUMENTS", folder.getChildFile ("Documents").getFullPathName().toWideCharPointer());
    ::SetEnvironmentVariableW (L"HOME", folder.getFullPathName().toWideCharPointer());
#else
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
#endif
    setDataHome (dataHome());
}

void setDataHome (const juce::File& folder)
{
#if defined(_WIN32)
    ::SetEnvironmentVariableW (L"LUMORA_LOCAL_APPDATA", folder.getFullPathName().toWideCharPointer());
    // Tests find their data folder by XDG_DATA_HOME on every system.
    ::SetEnvironmentVariableW (L"XDG_DATA_HOME", folder.getFullPathName().toWideCharPointer());
#else
    setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
#endif
}

TemporaryHome::~TemporaryHome()
{
    folder.deleteRecursively();
}

ScopedMissingApplicationDataFolder::ScopedMissingApplicationDataFolder()
    : home (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    , dataHome (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
{
#if defined(_WIN32)
    // The shell has no folder to give for a path that does not exist.
    ::SetEnvironmentVariableW (L"LUMORA_LOCAL_APPDATA", (dataHome + "-missing").toWideCharPointer());
#else
    unsetenv ("XDG_DATA_HOME");
    unsetenv ("HOME");
#endif
}

ScopedMissingApplicationDataFolder::~ScopedMissingApplicationDataFolder()
{
#if defined(_WIN32)
    ::SetEnvironmentVariableW (L"LUMORA_LOCAL_APPDATA", dataHome.toWideCharPointer());
#else
    setenv ("HOME", home.toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", dataHome.toRawUTF8(), 1);
#endif
}

namespace
{
    class PerTestHome : public ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override
        {
            home = std::make_unique<TemporaryHome>();

            // A test's child is another process of the same user: its settings, logs and keys are
            // its parent's.
            if (const auto parents = parentsDataHome())
                setDataHome (*parents);
        }
        void OnTestEnd (const ::testing::TestInfo&) override { home.reset(); }

        std::unique_ptr<TemporaryHome> home;
    };
}

void installTemporaryHomePerTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new PerTestHome());
}
}

#include "TestFiles.h"

#if ! defined(_WIN32)
    #include <unistd.h>
#endif

namespace lumora::test
{
// Windows has no effective user id to drop for a moment: there the tests that need it skip.
ScopedUnprivilegedUser::ScopedUnprivilegedUser()
{
#if ! defined(_WIN32)
    constexpr uid_t nobody = 65534;
    active = geteuid() == 0 && seteuid (nobody) == 0;
#endif
}

ScopedUnprivilegedUser::~ScopedUnprivilegedUser()
{
#if ! defined(_WIN32)
    if (active && seteuid (0) != 0)
        std::abort();
#endif
}
}
