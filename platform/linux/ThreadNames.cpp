/*
 * Names the calling thread; false for a null name or a refused call.
 */
#include "platform/ThreadNames.h"

#include <sys/prctl.h>

namespace platform
{
bool nameThisThread (const char* name)
{
    return name != nullptr && ::prctl (PR_SET_NAME, name, 0, 0, 0) == 0;
}
}
