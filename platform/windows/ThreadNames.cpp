/*
 * Names the calling thread through SetThreadDescription, looked up at run time in kernel32; false
 * when the name is null, the function is absent or the call fails.
 */
#include "platform/ThreadNames.h"

#include <windows.h>

#include <string>

namespace platform
{
bool nameThisThread (const char* name)
{
    if (name == nullptr)
        return false;

    // Only systems from Windows 10 on have thread names: looked up, not linked.
    using SetDescription = HRESULT (WINAPI*) (HANDLE, PCWSTR);
    const auto kernel = ::GetModuleHandleW (L"kernel32.dll");
    const auto setDescription = kernel != nullptr
                                    ? reinterpret_cast<SetDescription> (reinterpret_cast<void*> (::GetProcAddress (kernel, "SetThreadDescription")))
                                    : nullptr;
    if (setDescription == nullptr)
        return false;

    const std::string narrow (name);
    // Each byte widens to one wide character, so only ASCII names come through as written.
    const std::wstring wide (narrow.begin(), narrow.end());
    return SUCCEEDED (setDescription (::GetCurrentThread(), wide.c_str()));
}
}
