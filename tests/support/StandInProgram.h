#pragma once

#include "TestFiles.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumora::test
{
/** A program of the test's own, put first on PATH under the name of one the code under test
    starts (xdg-open): every run writes the number of its arguments and its first argument, joined
    by "|", into a file of its own, so the test reads what the real program would have got.
    For Linux builds: it is a shell script. */
class StandInProgram
{
public:
    explicit StandInProgram (const char* name)
        : oldPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        const auto bin = home.getChildFile ("bin");
        bin.createDirectory();
        runs.createDirectory();
        const auto program = bin.getChildFile (name);
        writeText (program, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$HOME/runs/$$.part\"\nmv \"$HOME/runs/$$.part\" \"$HOME/runs/$$.run\"\n");
        program.setExecutePermission (true);
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        home.setAsCurrentWorkingDirectory();
    }

    ~StandInProgram() { setenv ("PATH", oldPath.toRawUTF8(), 1); }

    /** What the runs received, once count of them have ended (or 10 s have passed); the runs
        taken are forgotten. */
    std::vector<std::string> takeRuns (size_t count) const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        auto ended = runs.findChildFiles (juce::File::findFiles, false, "*.run");
        while (static_cast<size_t> (ended.size()) < count && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::Thread::sleep (10);
            ended = runs.findChildFiles (juce::File::findFiles, false, "*.run");
        }

        std::vector<std::string> received;
        for (const auto& run : ended)
        {
            received.push_back (readText (run));
            run.deleteFile();
        }
        return received;
    }

    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

private:
    const juce::File runs = home.getChildFile ("runs");
    const juce::String oldPath;
};
}
