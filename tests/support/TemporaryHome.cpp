#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace lumora::test
{
TemporaryHome::TemporaryHome()
{
    // A random name: parallel test processes that looked for a free name at once picked the same
    // folder, and one of them deleted the other's files.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumora-test-home-" + juce::Uuid().toString());
    folder.createDirectory();
    folder.getChildFile ("data").createDirectory();

    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", dataHome().getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    folder.deleteRecursively();
}

namespace
{
    class PerTestHome : public ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override { home = std::make_unique<TemporaryHome>(); }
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

#include <unistd.h>

namespace lumora::test
{
ScopedUnprivilegedUser::ScopedUnprivilegedUser()
{
    constexpr uid_t nobody = 65534;
    active = geteuid() == 0 && seteuid (nobody) == 0;
}

ScopedUnprivilegedUser::~ScopedUnprivilegedUser()
{
    if (active && seteuid (0) != 0)
        std::abort();
}
}
