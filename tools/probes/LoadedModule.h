#pragma once

#include <string>

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

namespace lumora::probes
{
/** A plug-in library loaded the way hosts of the system load it. It is never unloaded: the
    framework's message thread inside it may still be winding down when a probe ends. */
class LoadedModule
{
public:
    explicit LoadedModule (const char* path)
    {
#if defined(_WIN32)
        handle = ::LoadLibraryA (path);
        if (handle == nullptr)
            failure = "error " + std::to_string (::GetLastError());
#else
        handle = ::dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            failure = ::dlerror();
#endif
    }

    bool isLoaded() const { return handle != nullptr; }
    const std::string& error() const { return failure; }

    /** The native handle, as VST3 hosts pass it to the module's entry call. */
    void* nativeHandle() const { return reinterpret_cast<void*> (handle); }

    template <typename Function>
    Function function (const char* name) const
    {
        if (handle == nullptr)
            return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<Function> (reinterpret_cast<void*> (::GetProcAddress (handle, name)));
#else
        return reinterpret_cast<Function> (::dlsym (handle, name));
#endif
    }

    bool exports (const char* name) const { return function<void (*)()> (name) != nullptr; }

private:
#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    std::string failure;
};
}
