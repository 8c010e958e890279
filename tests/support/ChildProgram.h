#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::test
{
/** The option that starts this test program as the child of a test: "--lumora-child=<role>". A
    child stays in its parent's network namespace, to meet it and its units there. */
constexpr std::string_view childOption { "--lumora-child=" };

/** Keeps what the program was started with, once GoogleTest has taken its own options out. */
void keepProgramArguments (int argc, char** argv);

/** The role this program was given as a test's child, or nothing when it was started on its own. */
std::optional<std::string> childRole();

/** A test's child runs as another process of the same user: the application-data folder it was
    started with is its parent's, which it keeps (TemporaryHome.h). Nothing when not a child. */
std::optional<juce::File> parentsDataHome();

/** This test program once more, in a process of its own, running only the given test with the
    given role: for tests of what several processes of one machine do. The process is killed when
    it still runs as this object goes. */
class ChildProgram
{
public:
    ChildProgram (const std::string& test, const std::string& role);
    ~ChildProgram();

    bool started() const noexcept { return hasStarted; }
    bool isRunning() const { return hasStarted && process.isRunning(); }

    /** Ends the process at once, as a crash or a killed host would, and waits until it has gone. */
    void kill();

    /** Waits for the end of the process; then its exit code and everything it wrote. Nothing when
        it did not end in time. */
    std::optional<std::pair<juce::uint32, juce::String>> waitForEnd (std::chrono::milliseconds limit);

private:
    juce::ChildProcess process;
    bool hasStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChildProgram)
};
}
