/*
 * Test helpers for special files and a full disk: they make FIFOs and files with byte-exact names,
 * run a background thread that unblocks a stuck FIFO open, and mount a tiny tmpfs over a folder
 * for the calling thread. On Windows each helper does nothing, and every call that would make
 * something returns false.
 */
#include "TestFiles.h"

#if ! defined(_WIN32)
    #include <cerrno>
    #include <fcntl.h>
    #include <sched.h>
    #include <sys/mount.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

#include <condition_variable>
#include <mutex>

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

// No thread is started here, so destroying it waits for nothing.
FifoRescue::FifoRescue (const juce::File&, std::chrono::milliseconds, Stuck) {}

ScopedSmallDisk::ScopedSmallDisk (const juce::File& folderToCover)
    : folder (folderToCover)
{
}

ScopedSmallDisk::~ScopedSmallDisk() = default;

bool ScopedSmallDisk::fill()
{
    return false;
}
#else
bool makeFifo (const juce::File& file)
{
    // Fails, returning false, when anything already exists at that path.
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool makeFileWithRawName (const juce::File& folder, const std::string& rawName)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + rawName;
    // The name bytes go to open unchanged, with no conversion through juce::String, and O_EXCL
    // makes the call fail if that name already exists.
    const int descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return descriptor >= 0 && ::close (descriptor) == 0;
}

FifoRescue::FifoRescue (const juce::File& fifo, std::chrono::milliseconds after, Stuck stuck)
    : thread ([path = fifo.getFullPathName().toStdString(), after, stuck] (std::stop_token stop)
              {
                  std::mutex mutex;
                  std::condition_variable_any wake;
                  std::unique_lock lock (mutex);
                  auto wait = after;

                  if (stuck == Stuck::writer)
                  {
                      // Opening the reading end without waiting always works; the writer goes on.
                      if (wake.wait_for (lock, stop, wait, [] { return false; }) || stop.stop_requested())
                          return;
                      const int descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                      // Holds the reading end open until the rescue is destroyed.
                      wake.wait (lock, stop, [] { return false; });
                      if (descriptor >= 0)
                          ::close (descriptor);
                      return;
                  }

                  // Without a reader the open fails at once and is tried again shortly.
                  while (! wake.wait_for (lock, stop, wait, [] { return false; }) && ! stop.stop_requested())
                  {
                      const int descriptor = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      if (descriptor >= 0)
                          ::close (descriptor);
                      wait = std::chrono::milliseconds (10);
                  } })
{
}

ScopedSmallDisk::ScopedSmallDisk (const juce::File& folderToCover)
    : folder (folderToCover)
{
    // A namespace of this thread's own, whose mounts reach neither the machine nor other threads.
    static thread_local const bool ownNamespace = ::unshare (CLONE_NEWNS) == 0
                                                  && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

    // If any step fails, active stays false, and fill and the destructor then do nothing.
    active = ownNamespace && ::mount ("lumora-small-disk", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0755") == 0;
}

ScopedSmallDisk::~ScopedSmallDisk()
{
    if (active)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

bool ScopedSmallDisk::fill()
{
    if (! active)
        return false;

    const auto path = folder.getChildFile ("filler").getFullPathName();
    const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;

    const char block[512] = {};
    ssize_t written = 0;
    // Keeps writing until write returns 0 or fails with an error other than EINTR.
    do
        written = ::write (descriptor, block, sizeof (block));
    while (written > 0 || (written < 0 && errno == EINTR));

    const bool full = errno == ENOSPC;
    ::close (descriptor);
    return full;
}
#endif
}
