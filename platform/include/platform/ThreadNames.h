#pragma once

namespace platform
{
/** Names the calling thread, as tools that list a process's threads show it (Linux keeps the first
    15 characters). False when the system refused or has no names for threads. */
bool nameThisThread (const char* name);
}
