/*
 * Records, once at program start, the role given with childOption and, only for a child, the
 * inherited XDG_DATA_HOME, in one process-wide store behind a mutex; childRole and parentsDataHome
 * read that store back. ChildProgram runs the current executable again with a GoogleTest filter
 * and the role option, and kills it on destruction when it still runs.
 */
#include "ChildProgram.h"

#include <mutex>

namespace lumora::test
{
namespace
{
    // The function-local static is created on first use and shared by every caller; each accessor
    // locks its mutex before touching the fields.
    struct KeptArguments
    {
        std::mutex mutex;
        std::optional<std::string> role;
        std::optional<juce::File> dataHome;

        static KeptArguments& get()
        {
            static KeptArguments kept;
            return kept;
        }
    };
}

void keepProgramArguments (int argc, char** argv)
{
    auto& kept = KeptArguments::get();
    const std::scoped_lock lock (kept.mutex);

    // Starts at 1 to skip the program path; when the option appears more than once, the last one
    // wins.
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument (argv[i]);
        if (argument.starts_with (childOption))
            kept.role = std::string (argument.substr (childOption.size()));
    }

    // Read before the first test's home replaces it.
    const auto inherited = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A program started on its own keeps no data home, so parentsDataHome stays empty even when
    // the variable is set.
    if (kept.role.has_value() && inherited.isNotEmpty())
        kept.dataHome = juce::File (inherited);
}

std::optional<juce::File> parentsDataHome()
{
    auto& kept = KeptArguments::get();
    const std::scoped_lock lock (kept.mutex);
    return kept.dataHome;
}

std::optional<std::string> childRole()
{
    auto& kept = KeptArguments::get();
    const std::scoped_lock lock (kept.mutex);
    return kept.role;
}

ChildProgram::ChildProgram (const std::string& test, const std::string& role)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    hasStarted = process.start (juce::StringArray { program.getFullPathName(),
                                                    juce::String ("--gtest_filter=") + test,
                                                    juce::String (std::string (childOption)) + role });
}

ChildProgram::~ChildProgram()
{
    if (isRunning())
        kill();
}

void ChildProgram::kill()
{
    if (! hasStarted)
        return;

    process.kill();
    // Waits at most ten seconds for the killed process to go.
    process.waitForProcessToFinish (10000);
}

std::optional<std::pair<juce::uint32, juce::String>> ChildProgram::waitForEnd (std::chrono::milliseconds limit)
{
    // Nothing when the process never started or outlived the limit; output is read only after the
    // process has ended.
    if (! hasStarted || ! process.waitForProcessToFinish (static_cast<int> (limit.count())))
        return std::nullopt;

    auto output = process.readAllProcessOutput();
    return std::make_pair (process.getExitCode(), output);
}
}
