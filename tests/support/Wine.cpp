#include "Wine.h"

#if defined(_WIN32)
    #include <windows.h>
#endif

namespace lumora::test
{
bool runsUnderWine()
{
#if defined(_WIN32)
    // wine's own system library has an export that Windows' has not.
    const auto systemLibrary = ::GetModuleHandleW (L"ntdll.dll");
    return systemLibrary != nullptr && ::GetProcAddress (systemLibrary, "wine_get_version") != nullptr;
#else
    return false;
#endif
}
}
