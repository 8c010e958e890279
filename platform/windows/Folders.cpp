#include "platform/Folders.h"

#include <shlobj.h>
#include <windows.h>

namespace platform
{
namespace
{
    /** A path in the system's narrow (ANSI) code page, as the shell's narrow calls give it. */
    juce::String fromAnsi (const char* text)
    {
        const auto length = ::MultiByteToWideChar (CP_ACP, 0, text, -1, nullptr, 0);
        if (length <= 1)
            return {};

        std::wstring wide (static_cast<size_t> (length), L'\0');
        ::MultiByteToWideChar (CP_ACP, 0, text, -1, wide.data(), length);
        return juce::String (wide.c_str());
    }

    /** A folder of the shell by its CSIDL, as the shell's narrow call gives it; nothing when the
        user has none or its path does not fit the narrow form. */
    std::optional<juce::File> shellFolder (int csidl)
    {
        char path[MAX_PATH] = {};
        if (FAILED (::SHGetFolderPathA (nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
            return std::nullopt;

        const auto text = fromAnsi (path);
        if (! juce::File::isAbsolutePath (text))
            return std::nullopt;

        return juce::File (text);
    }

    /** The folder that would hold `folder`: the nearest ancestor that already exists. */
    juce::File nearestExistingAncestor (juce::File folder)
    {
        while (! folder.exists())
        {
            const auto parent = folder.getParentDirectory();
            if (parent == folder)
                break;
            folder = parent;
        }
        return folder;
    }
}

std::optional<juce::File> localAppDataFolder() { return shellFolder (CSIDL_LOCAL_APPDATA); }

juce::File documentsFolder()
{
    // The shell's personal folder; the framework's idea of it when the shell gives none.
    return shellFolder (CSIDL_PERSONAL).value_or (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

FolderResult ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return FolderResult::exists;

    // The framework's file class tells whether the user may write where the folder goes.
    const auto ancestor = nearestExistingAncestor (folder);
    if (ancestor.isDirectory() && ! ancestor.hasWriteAccess())
        return FolderResult::noRights;

    if (folder.createDirectory().wasOk() && folder.isDirectory())
        return FolderResult::created;

    return FolderResult::cannotCreate;
}
}
