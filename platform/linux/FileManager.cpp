#include "platform/FileManager.h"

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace platform
{
bool revealInFileManager (const juce::File& entry)
{
    const auto folder = entry.isDirectory() ? entry : entry.getParentDirectory();
    if (! folder.isDirectory())
        return false;

    // Everything the child needs is made before the fork: after it, in a process with many
    // threads, the child may only call what is safe in a signal handler.
    std::string program ("xdg-open");
    std::string path (folder.getFullPathName().toStdString());
    char* const arguments[] { program.data(), path.data(), nullptr };

    // The child starts the file manager in a grandchild and ends at once, so the wait below is
    // short and the file manager, which may run for hours, is never left as a zombie of the host.
    const auto child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        if (::fork() == 0)
        {
            ::setsid();
            // The host's sockets and files stay with the host.
            ::close_range (3, ~0U, 0);
            ::execvp (arguments[0], arguments);
            ::_exit (127);
        }
        ::_exit (0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
}
