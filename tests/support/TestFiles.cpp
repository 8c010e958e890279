#include "TestFiles.h"

#if ! defined(_WIN32)
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace lumora::test
{
#if defined(_WIN32)
// Windows has neither FIFOs in folders nor names outside its UTF-16 text.
bool makeFifo (const juce::File&)
{
    return false;
}

bool makeFileWithRawName (const juce::File&, const std::string&)
{
    return false;
}
#else
bool makeFifo (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool makeFileWithRawName (const juce::File& folder, const std::string& rawName)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + rawName;
    const int descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return descriptor >= 0 && ::close (descriptor) == 0;
}
#endif
}
