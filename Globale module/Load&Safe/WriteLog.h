#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Appends "<code>:::<message>:::<source file>:::<line>:::" to today's log file in
    <local app data>/Quellmar/<logName>/. Codes below -50 are not written. The file name is the
    local date of the process's first written line and stays fixed for the rest of the process.
    Safe to call from any thread. */
void WriteLog (int code, const juce::String& message, const std::string& sourcePath, int line, const std::string& logName);

/** The log file name fixed by the first written line, or an empty text while none was written. */
std::string currentLogFileName();

/** The line WriteLog writes, without its line end: control characters in the message are escaped
    and only the part of the source path after its last "/" or "\" is kept. */
std::string formatLogLine (int code, const juce::String& message, const std::string& sourcePath, int line);

#define LUMORA_LOG(code, message, logName) WriteLog ((code), (message), __FILE__, __LINE__, (logName))
