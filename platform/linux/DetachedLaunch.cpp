#include "DetachedLaunch.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform
{
bool launchDetached (std::initializer_list<const char*> programs, const std::string& argument)
{
    // Everything the child needs is made before the fork: after it, in a process with many
    // threads, the child may only call what is safe in a signal handler.
    std::vector<std::string> names (programs.begin(), programs.end());
    std::string text (argument);
    std::vector<std::vector<char*>> commandLines;
    for (auto& name : names)
        commandLines.push_back ({ name.data(), text.data(), nullptr });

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
            for (auto& commandLine : commandLines)
                ::execvp (commandLine[0], commandLine.data());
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
