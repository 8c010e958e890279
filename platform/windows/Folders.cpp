#include "platform/Folders.h"

#include <windows.h>

#include <knownfolders.h> // needs the definitions of windows.h
#include <shlobj.h>

#include <memory>

namespace platform
{
namespace
{
    /** Frees what the shell allocated for a caller. */
    struct TaskMemoryFree
    {
        void operator() (wchar_t* memory) const noexcept { ::CoTaskMemFree (memory); }
    };

    /** A known folder of the shell, from its wide call: the user's profile name may hold letters
        that no narrow code page has. Nothing when the user has none or it is no absolute path. */
    std::optional<juce::File> knownFolder (REFKNOWNFOLDERID id)
    {
        wchar_t* path = nullptr;
        const auto result = ::SHGetKnownFolderPath (id, KF_FLAG_DEFAULT, nullptr, &path);
        const std::unique_ptr<wchar_t, TaskMemoryFree> owned (path); // freed even when the call failed

        if (FAILED (result) || owned == nullptr)
            return std::nullopt;

        const juce::String text (owned.get()); // UTF-16 on Windows
        if (! juce::File::isAbsolutePath (text))
            return std::nullopt;

        return juce::File (text);
    }

    /** More levels of folders than any of ours is made below an existing one. */
    constexpr int maxFolderDepth = 16;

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

std::optional<juce::File> localAppDataFolder() { return knownFolder (FOLDERID_LocalAppData); }

juce::File documentsFolder()
{
    // The shell's personal folder; the framework's idea of it when the shell gives none.
    return knownFolder (FOLDERID_Documents).value_or (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

FolderResult ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return FolderResult::exists;

    // The framework's file class tells whether the user may write where the folder goes.
    const auto ancestor = nearestExistingAncestor (folder);
    if (ancestor.isDirectory() && ! ancestor.hasWriteAccess())
        return FolderResult::noRights;

    // Another thread or process may make the same folders at the same moment: the framework's
    // making then stops at the first one that it finds made, one level further each time.
    for (int attempt = 0; attempt < maxFolderDepth && ! folder.isDirectory(); ++attempt)
        folder.createDirectory();

    return folder.isDirectory() ? FolderResult::created : FolderResult::cannotCreate;
}
}
