#include "WriteLog.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <mutex>

namespace
{
constexpr int lowestWrittenCode = -50;
constexpr const char* makerFolderName = "Quellmar";

std::mutex logMutex;
std::string logFileName; // fixed once per loaded library, guarded by logMutex

std::string escapeControlCharacters (const std::string& text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve (text.size());

    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char> (c);

        if (byte >= 0x20 && byte != 0x7f)
            escaped += c;
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else
        {
            escaped += "\\x";
            escaped += hexDigits[byte >> 4];
            escaped += hexDigits[byte & 0x0f];
        }
    }

    return escaped;
}

std::string fileNameOf (const std::string& sourcePath)
{
    const auto lastSeparator = sourcePath.find_last_of ("/\\");
    return lastSeparator == std::string::npos ? sourcePath : sourcePath.substr (lastSeparator + 1);
}
}

std::string formatLogLine (int code, const juce::String& message, const std::string& sourcePath, int line)
{
    return std::to_string (code) + ":::" + escapeControlCharacters (message.toStdString()) + ":::"
           + fileNameOf (sourcePath) + ":::" + std::to_string (line) + ":::";
}

std::string currentLogFileName()
{
    const std::scoped_lock lock (logMutex);
    return logFileName;
}

void WriteLog (int code, const juce::String& message, const std::string& sourcePath, int line, const std::string& logName)
{
    if (code < lowestWrittenCode)
        return;

    const auto appData = platform::localAppDataFolder();
    if (! appData.has_value())
        return;

    const auto folder = appData->getChildFile (makerFolderName).getChildFile (juce::String (logName));
    const auto text = formatLogLine (code, message, sourcePath, line) + "\n";

    // One lock around naming and appending keeps this library's own lines in order.
    const std::scoped_lock lock (logMutex);

    platform::ensureFolder (folder);

    if (logFileName.empty())
        logFileName = juce::Time::getCurrentTime().formatted ("%d-%m-%Y").toStdString() + ".txt";

    // Opened for appending per line: the other deliverables and processes that write the same
    // file append their lines too, and no line lands on top of another.
    platform::appendToFile (folder.getChildFile (juce::String (logFileName)), text);
}
