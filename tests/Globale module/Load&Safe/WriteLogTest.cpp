#include "Globale module/Load&Safe/WriteLog.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace lumora::test;

namespace
{
juce::File dataHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}
}

TEST (WriteLog, FormatsALineAsCodeMessageFileAndLine)
{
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

    EXPECT_EQ (formatLogLine (1, juce::String::fromUTF8 ("Ger\xc3\xa4t"), "a.cpp", 2), "1:::Ger\xc3\xa4t:::a.cpp:::2:::");
}

TEST (WriteLog, AppendsToTodaysFileInTheFolderOfTheLogName)
{
    WriteLog (-50, "lowest written", "/x/A.cpp", 1, "LumoraRC");
    WriteLog (35, "second", "/x/A.cpp", 2, "LumoraRC");
    WriteLog (0, "other log", "/x/B.cpp", 3, "Pellido");

    EXPECT_EQ (readText (logFile (dataHome(), "LumoraRC")), "-50:::lowest written:::A.cpp:::1:::\n35:::second:::A.cpp:::2:::\n");
    EXPECT_EQ (readText (logFile (dataHome(), "Pellido")), "0:::other log:::B.cpp:::3:::\n");
    EXPECT_EQ (currentLogFileName(), logFile (dataHome(), "Pellido").getFileName().toStdString());
}

TEST (WriteLog, SkipsCodesBelowMinusFiftyWithoutCreatingFolders)
{
    WriteLog (-51, "skipped", "A.cpp", 1, "Quiet");
    EXPECT_FALSE (dataHome().getChildFile ("Quellmar").exists());
}

TEST (WriteLog, KeepsLinesOfConcurrentCallersWhole)
{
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
