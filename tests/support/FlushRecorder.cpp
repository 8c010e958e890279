/*
 * On non-Windows builds, replaces fsync so that, while a FlushRecorder is alive, the path each
 * flushed descriptor resolves to through /proc/self/fd is collected. The constructor clears the
 * list and turns recording on, and the destructor turns it off and clears it. flushedPaths copies
 * the list. All three use the same mutex as the fsync hook.
 */
#include "FlushRecorder.h"

#include <mutex>
#include <string>
#include <vector>

#if ! defined(_WIN32)
    #include <dlfcn.h>
    #include <unistd.h>
#endif

namespace lumora::test
{
namespace
{
    std::mutex mutex;
    bool recording = false;
    std::vector<std::string> paths;

#if ! defined(_WIN32)
    void noteFlush (int descriptor)
    {
        const std::scoped_lock lock (mutex);
        if (! recording)
            return;

        char path[4096];
        const auto link = "/proc/self/fd/" + std::to_string (descriptor);
        // readlink writes no terminating NUL, so the string is built from the returned length. A
        // failure (-1) or a length of 0 adds nothing, and a longer path is cut at 4096 bytes.
        const auto length = ::readlink (link.c_str(), path, sizeof (path));
        if (length > 0)
            paths.emplace_back (path, static_cast<size_t> (length));
    }
#endif
}

FlushRecorder::FlushRecorder()
{
    const std::scoped_lock lock (mutex);
    paths.clear();
    recording = true;
}

FlushRecorder::~FlushRecorder()
{
    const std::scoped_lock lock (mutex);
    recording = false;
    paths.clear();
}

bool FlushRecorder::canRecord()
{
#if defined(_WIN32)
    return false;
#else
    return true;
#endif
}

juce::StringArray FlushRecorder::flushedPaths() const
{
    const std::scoped_lock lock (mutex);
    juce::StringArray result;
    for (const auto& path : paths)
        result.add (juce::String::fromUTF8 (path.c_str()));
    return result;
}
}

#if ! defined(_WIN32)
// Found before the C library's by every call in this program, ours and the framework's.
extern "C" int fsync (int descriptor)
{
    using Fsync = int (*) (int);
    // Looked up once, on the first call, as the next fsync in symbol lookup order, so every flush
    // still reaches the real one.
    static const auto next = reinterpret_cast<Fsync> (::dlsym (RTLD_NEXT, "fsync"));

    lumora::test::noteFlush (descriptor);
    return next (descriptor);
}
#endif
