#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <thread>

namespace lumora::test
{
inline std::string readText (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

inline void writeText (const juce::File& file, const std::string& text)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file); // replaceWithData would delete the file for an empty text
    stream.write (text.data(), text.size());
}

/** The log file of the given log name, as WriteLog names it today. */
inline juce::File logFile (const juce::File& dataHome, const std::string& logName)
{
    const auto name = juce::Time::getCurrentTime().formatted ("%d-%m-%Y") + ".txt";
    return dataHome.getChildFile ("Quellmar").getChildFile (juce::String (logName)).getChildFile (name);
}

/** How often a text stands in today's log of the given log name. */
inline int countInLog (const std::string& logName, const std::string& text)
{
    const auto log = readText (logFile (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})), logName));
    int count = 0;
    for (auto at = log.find (text); at != std::string::npos; at = log.find (text, at + 1))
        ++count;
    return count;
}

/** Makes a FIFO: a file whose reading would wait for a writer. */
bool makeFifo (const juce::File& file);

/** Opens the writing end of a FIFO once a time has passed, and closes it again, until it is
    destroyed: a reader stuck in opening the FIFO then goes on (and finds it empty), so a test of
    code that must never wait on a FIFO fails by its time instead of hanging. For a writer stuck
    in opening it, the reading end is opened once and held until then, so that its few bytes fit. */
class FifoRescue
{
public:
    enum class Stuck
    {
        reader,
        writer
    };

    FifoRescue (const juce::File& fifo, std::chrono::milliseconds after, Stuck stuck = Stuck::reader);

private:
    std::jthread thread;
};

/** Makes an empty file whose name is taken byte for byte, valid UTF-8 or not. */
bool makeFileWithRawName (const juce::File& folder, const std::string& rawName);

/** Mounts a file system of a few kilobytes over a folder, for the calling thread only (in a mount
    namespace of its own), and unmounts it again. What is written there, and then fill, leave it
    full: every further write runs out of room as on a full disk. Linux, as root only: isActive
    tells whether it is there. */
class ScopedSmallDisk
{
public:
    explicit ScopedSmallDisk (const juce::File& folder);
    ~ScopedSmallDisk();

    bool isActive() const { return active; }

    /** Takes what room is left with a file named "filler"; true once the disk is full. */
    bool fill();

private:
    juce::File folder;
    bool active = false;
};

/** Runs a block with the effective user id of "nobody", so that folder rights matter even to root. */
class ScopedUnprivilegedUser
{
public:
    ScopedUnprivilegedUser();
    ~ScopedUnprivilegedUser();

    bool isActive() const { return active; }

private:
    bool active = false;
};
}
