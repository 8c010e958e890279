#pragma once

namespace platform
{
/** Forbids this process, for the rest of its life, to open any socket but a local (Unix-domain)
    one, and hands the ban on to every program it starts. A socket the ban refuses ends the process
    at once (abort) with a line on the standard error that names the program, the work announced
    last (nameRunningWork) and the socket's family. Call it first in main, before any thread starts.

    False where the system cannot ban sockets, and then nothing has changed: on Windows, and on
    Linux without seccomp or on a processor this code has no filter for. */
bool forbidNetworkSockets (const char* programName) noexcept;

/** Whether forbidNetworkSockets succeeded in this process. */
bool networkSocketsForbidden() noexcept;

/** Names the work that runs from now on (a test: its suite and its name) for that message; null
    for none. Both texts must stay valid until the next call. */
void nameRunningWork (const char* group, const char* name) noexcept;
}
