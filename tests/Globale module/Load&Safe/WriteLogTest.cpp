/*
 * Checks the log writer end to end. formatLogLine builds the text of one entry, and WriteLog
 * appends it as a line to today's file, in a folder under the data home that the log name selects.
 * The tests cover the line format and its escaping, and the lowest code still written. They check
 * that lines stay whole when threads or a forked second process write together. They also check
 * that a FIFO put in the log's place makes the writer drop its line instead of blocking every
 * caller.
 */
#include "Globale module/Load&Safe/WriteLog.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#if ! defined(_WIN32)
    #include <sys/wait.h>
    #include <unistd.h>
#endif

using namespace lumora::test;

namespace
{
// The folder the log files are expected under, read from XDG_DATA_HOME each time it is called.
juce::File dataHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}
}

LUMORA_THREADED_SUITE (WriteLog);

TEST (WriteLog, FormatsALineAsCodeMessageFileAndLine)
{
    // Only the name after the last slash or backslash is kept, whichever kind comes last
    // ("C:\\a/b\\c.cpp" gives c.cpp). Control characters in the message are written as escapes, so
    // each entry stays on one line.
    const struct
    {
        int code;
        const char* message;
        const char* path;
        int line;
        const char* expected;
    } cases[] {
        { 35, "Device found", "/build/src/DeviceFinder.cpp", 12, "35:::Device found:::DeviceFinder.cpp:::12:::" },
        { -3, "x", "C:\\src\\Globale module\\TCP & IP.cpp", 7, "-3:::x:::TCP & IP.cpp:::7:::" },
        { 0, "mixed", "C:\\a/b\\c.cpp", 1, "0:::mixed:::c.cpp:::1:::" },
        { 1, "plain", "NoFolder.cpp", 3, "1:::plain:::NoFolder.cpp:::3:::" },
        { 101, "two\nlines\tand\x01"
               "bell",
          "f.cpp",
          9,
          "101:::two\\nlines\\tand\\x01bell:::f.cpp:::9:::" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (formatLogLine (c.code, juce::String::fromUTF8 (c.message), c.path, c.line), c.expected);
    }

    // Non-ASCII text encoded as UTF-8 passes through without escaping.
    EXPECT_EQ (formatLogLine (1, juce::String::fromUTF8 ("Ger\xc3\xa4t"), "a.cpp", 2), "1:::Ger\xc3\xa4t:::a.cpp:::2:::");
}

TEST (WriteLog, AppendsToTodaysFileInTheFolderOfTheLogName)
{
    // -50 is the lowest code still written. Both LumoraRC entries land in order in one file, while
    // Pellido gets a file of its own.
    WriteLog (-50, "lowest written", "/x/A.cpp", 1, "LumoraRC");
    WriteLog (35, "second", "/x/A.cpp", 2, "LumoraRC");
    WriteLog (0, "other log", "/x/B.cpp", 3, "Pellido");

    EXPECT_EQ (readText (logFile (dataHome(), "LumoraRC")), "-50:::lowest written:::A.cpp:::1:::\n35:::second:::A.cpp:::2:::\n");
    EXPECT_EQ (readText (logFile (dataHome(), "Pellido")), "0:::other log:::B.cpp:::3:::\n");
    EXPECT_EQ (currentLogFileName(), logFile (dataHome(), "Pellido").getFileName().toStdString());
}

TEST (WriteLog, SkipsCodesBelowMinusFiftyWithoutCreatingFolders)
{
    // -51 is one below the lowest code that is written.
    WriteLog (-51, "skipped", "A.cpp", 1, "Quiet");
    EXPECT_FALSE (dataHome().getChildFile ("Quellmar").exists());
}

TEST (WriteLog, KeepsLinesOfConcurrentCallersWhole)
{
    // 8 threads times 200 lines gives 1600 entries; interleaving inside a line would break either
    // the wildcard match or the count.
    constexpr int threads = 8;
    constexpr int linesPerThread = 200;

    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t]
                              {
            for (int i = 0; i < linesPerThread; ++i)
                WriteLog (t, "line " + juce::String (i), "W.cpp", i, "Concurrent"); });

    for (auto& writer : writers)
        writer.join();

    const auto lines = juce::StringArray::fromLines (juce::String (readText (logFile (dataHome(), "Concurrent"))));
    ASSERT_EQ (lines.size(), threads * linesPerThread + 1); // the text ends with a line end
    for (int i = 0; i < threads * linesPerThread; ++i)
        EXPECT_TRUE (lines[i].matchesWildcard ("*:::line *:::W.cpp:::*:::", false)) << lines[i];
}

#if ! defined(_WIN32) // a second process made by fork
TEST (WriteLog, KeepsEveryLineWhenAnotherProcessWritesTheSameFile)
{
    constexpr int linesPerWriter = 500;

    // The first line fixes today's file name for both writers.
    WriteLog (0, "start", "W.cpp", 0, "Shared");

    // A second process (a second host, or the other deliverable with a log writer of its own)
    // writes into the same file at the same time.
    const auto child = fork();
    // fork returns -1 on failure, 0 in the child and the child's id in the parent.
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        for (int i = 0; i < linesPerWriter; ++i)
            WriteLog (2, "other process", "W.cpp", i, "Shared");
        // _Exit ends the child at once, without running exit handlers or the test framework's
        // teardown in the copy of this process.
        std::_Exit (0);
    }

    for (int i = 0; i < linesPerWriter; ++i)
        WriteLog (1, "this process", "W.cpp", i, "Shared");

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);

    const auto lines = juce::StringArray::fromLines (juce::String (readText (logFile (dataHome(), "Shared"))));
    ASSERT_EQ (lines.size(), 2 * linesPerWriter + 2); // the start line, and the text ends with a line end

    int fromOther = 0;
    for (int i = 1; i <= 2 * linesPerWriter; ++i)
    {
        EXPECT_TRUE (lines[i].matchesWildcard ("?:::* process:::W.cpp:::*:::", false)) << lines[i];
        // Exactly 500 lines from the child, inside a total of 1000, shows that neither writer lost
        // or overwrote a line of the other.
        fromOther += lines[i].startsWith ("2:::") ? 1 : 0;
    }
    EXPECT_EQ (fromOther, linesPerWriter);
}
#endif

#if ! defined(_WIN32) // FIFOs are what Linux folders hold
TEST (WriteLog, DropsItsLineRatherThanWaitForAReaderOfAFifoInPlaceOfTheLog)
{
    WriteLog (0, "first", "W.cpp", 0, "Stalled"); // fixes today's file name
    const auto log = logFile (dataHome(), "Stalled");
    // A FIFO in place of the log makes an open for writing block until a reader appears.
    ASSERT_TRUE (log.deleteFile());
    ASSERT_TRUE (makeFifo (log));

    // Every thread that logs would wait behind a writer stuck in opening the FIFO.
    const FifoRescue rescue (log, std::chrono::seconds (2), FifoRescue::Stuck::writer);
    const auto start = std::chrono::steady_clock::now();
    WriteLog (35, "dropped", "W.cpp", 1, "Stalled");
    WriteLog (35, "kept", "W.cpp", 2, "Elsewhere");
    // Both calls finishing within a second shows that the Stalled line was dropped and that the
    // Elsewhere log was not held up behind it.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));

    EXPECT_EQ (readText (logFile (dataHome(), "Elsewhere")), "35:::kept:::W.cpp:::2:::\n");
}
#endif
