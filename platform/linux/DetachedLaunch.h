#pragma once

#include <initializer_list>
#include <string>

namespace platform
{
/** Starts the first of the programs that can be run (each looked up on PATH) with one argument,
    without a shell: the argument is only ever an argument, whatever it holds. The program runs in
    a grandchild of its own session that keeps none of the host's files or sockets; the host waits
    only for the child between them, which ends at once, so a program that runs for hours never
    becomes a zombie of the host. False when the child could not be made. */
bool launchDetached (std::initializer_list<const char*> programs, const std::string& argument);
}
