#pragma once

#include <juce_core/juce_core.h>

namespace lumora::test
{
/** Records what the program flushes to the disk while it lives, as the paths of the flushed files
    and folders at the moment of their flush. On Linux the test program's own fsync stands in front
    of the C library's and notes them; on Windows nothing is recorded (the flush is a system DLL's).
    One recorder at a time. */
class FlushRecorder
{
public:
    FlushRecorder();
    ~FlushRecorder();

    FlushRecorder (const FlushRecorder&) = delete;
    FlushRecorder& operator= (const FlushRecorder&) = delete;

    static bool canRecord();

    juce::StringArray flushedPaths() const;
};
}
