/*
 * Tests how platform::entryAttributes classifies an entry from its Windows attribute bits and
 * reparse tag. kindOf gives its kind, listedKindOf gives the kind shown in a listing or nothing
 * when the entry is hidden from it, and isLink marks links. A table test checks all three on every
 * platform. On Windows a second test gives real files and folders attributes, lists them with
 * platform::listFolder, and checks entryKind and readRegularFile on each. ScopedAttributes clears
 * the attributes again at the end so the folder can be deleted.
 */
#include "platform/EntryAttributes.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>

#if defined(_WIN32)
    #include <windows.h>
#endif

using namespace lumora::test;
using namespace platform::entryAttributes;
using platform::EntryKind;

TEST (EntryAttributes, ListEveryFileButLinksAndOnlyTheUsersOwnFolders)
{
    constexpr auto systemBit = platform::entryAttributes::system; // not the C library's system()
    // Bits that the cloud-file cases below share.
    constexpr auto cloudFile = reparsePoint | sparseFile | offline | recallOnDataAccess;
    // Empty means the entry does not appear in a listing.
    constexpr auto none = std::optional<EntryKind>();

    const struct
    {
        const char* what;
        // tag is the reparse tag; it only counts together with the reparsePoint bit, as the "tag
        // without the reparse bit" case shows.
        std::uint32_t attributes, tag;
        EntryKind kind;
        // Files are listed whatever their attributes unless they are links or devices. A folder is
        // not listed when it is hidden, system or compressed, or when it is a reparse point whose
        // tag is neither cloudTag nor oneDriveTag. Cloud tags with extra bits such as 0x2000 or
        // 0x3000 still count as cloudTag.
        std::optional<EntryKind> listed;
    } cases[] {
        { "plain file", normal, 0, EntryKind::regularFile, EntryKind::regularFile },
        { "hidden system read-only archived file", hidden | systemBit | readOnly | archive, 0, EntryKind::regularFile, EntryKind::regularFile },
        { "cloud file, not on the disk", cloudFile | unpinned, cloudTag, EntryKind::regularFile, EntryKind::regularFile },
        { "cloud file of a numbered provider", cloudFile | recallOnOpen, cloudTag | 0x3000, EntryKind::regularFile, EntryKind::regularFile },
        { "cloud file kept on the disk", archive | pinned | reparsePoint, cloudTag, EntryKind::regularFile, EntryKind::regularFile },
        { "file of another non-link reparse point", archive | reparsePoint, 0x80000013, EntryKind::regularFile, EntryKind::regularFile },
        { "symbolic link to a file", archive | reparsePoint, symbolicLinkTag, EntryKind::other, none },
        { "link of another kind", reparsePoint, 0xA000001D, EntryKind::other, none },
        { "device", device, 0, EntryKind::other, none },

        { "plain folder", directory, 0, EntryKind::folder, EntryKind::folder },
        { "read-only archived unindexed folder", directory | readOnly | archive | notContentIndexed, 0, EntryKind::folder, EntryKind::folder },
        { "tag without the reparse bit", directory, symbolicLinkTag, EntryKind::folder, EntryKind::folder },
        { "cloud folder kept on the disk", directory | reparsePoint | pinned, cloudTag, EntryKind::folder, EntryKind::folder },
        { "cloud folder not on the disk", directory | reparsePoint | unpinned | offline | sparseFile | recallOnOpen | recallOnDataAccess, cloudTag | 0x2000, EntryKind::folder, EntryKind::folder },
        { "older synced folder", directory | reparsePoint | readOnly, oneDriveTag, EntryKind::folder, EntryKind::folder },
        { "hidden folder", directory | hidden, 0, EntryKind::folder, none },
        { "system folder", directory | systemBit | readOnly, 0, EntryKind::folder, none },
        { "hidden cloud folder", directory | hidden | reparsePoint | pinned, cloudTag, EntryKind::folder, none },
        { "compressed folder", directory | compressed, 0, EntryKind::folder, none },
        { "folder of another reparse point", directory | reparsePoint, 0x80000013, EntryKind::folder, none },
        { "junction", directory | reparsePoint, mountPointTag, EntryKind::other, none },
        { "symbolic link to a folder", directory | reparsePoint | archive, symbolicLinkTag, EntryKind::other, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (kindOf (c.attributes, c.tag), c.kind);
        EXPECT_EQ (listedKindOf (c.attributes, c.tag), c.listed);
        // isLink is true exactly when the kind is other and the device bit is clear, so junctions
        // and symbolic links count as links but devices do not.
        EXPECT_EQ (isLink (c.attributes, c.tag), c.kind == EntryKind::other && (c.attributes & device) == 0);
    }
}

#if defined(_WIN32)
namespace
{
/** Gives files and folders attributes, and takes them away again so that the test's home can be
    deleted. */
class ScopedAttributes
{
public:
    // The entry is recorded before the call, so the destructor resets it even when setting fails.
    bool set (const juce::File& entry, DWORD attributes)
    {
        entries.push_back (entry);
        return ::SetFileAttributesW (entry.getFullPathName().toWideCharPointer(), attributes) != FALSE;
    }

    ~ScopedAttributes()
    {
        // Resetting to FILE_ATTRIBUTE_NORMAL clears the read-only, hidden and system bits that
        // would otherwise block removing the test's files.
        for (const auto& entry : entries)
            ::SetFileAttributesW (entry.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
    }

private:
    // Entries in the order they were set, duplicates included.
    std::vector<juce::File> entries;
};
}

TEST (EntryAttributes, ListFilesAndFoldersOnTheDiskByTheirAttributes)
{
    const auto root = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("tree");
    ASSERT_TRUE (root.createDirectory());

    const std::pair<const char*, DWORD> attributes[] {
        { "plain", FILE_ATTRIBUTE_NORMAL },
        { "read-only", FILE_ATTRIBUTE_READONLY },
        { "archived", FILE_ATTRIBUTE_ARCHIVE },
        { "unindexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED },
        { "all three", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED },
        { "hidden", FILE_ATTRIBUTE_HIDDEN },
        { "system", FILE_ATTRIBUTE_SYSTEM },
        { "archived system", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE },
    };

    // Declared before the loop so that it lives until the end of the test: the attributes stay on
    // through the listing and come off last.
    ScopedAttributes scoped;
    for (auto [name, word] : attributes)
    {
        const auto folder = root.getChildFile (juce::String (name) + " folder");
        const auto file = root.getChildFile (juce::String (name) + ".fxb");
        ASSERT_TRUE (folder.createDirectory());
        writeText (file, name);
        // Each folder and its file get the same attribute word, and a failure names the entry.
        ASSERT_TRUE (scoped.set (folder, word)) << name << " folder";
        ASSERT_TRUE (scoped.set (file, word)) << name << ".fxb";
    }

    std::map<juce::String, EntryKind> listed;
    // Keyed by name, so each entry appears once and the map can be compared whole.
    for (const auto& entry : platform::listFolder (root))
        listed[entry.name] = entry.kind;

    // Every file whatever its attributes; folders unless hidden or the system's. (wine keeps only
    // the hidden and system bits of a folder, Windows all of them.)
    const std::map<juce::String, EntryKind> expected {
        { "plain folder", EntryKind::folder },
        { "read-only folder", EntryKind::folder },
        { "archived folder", EntryKind::folder },
        { "unindexed folder", EntryKind::folder },
        { "all three folder", EntryKind::folder },
        { "plain.fxb", EntryKind::regularFile },
        { "read-only.fxb", EntryKind::regularFile },
        { "archived.fxb", EntryKind::regularFile },
        { "unindexed.fxb", EntryKind::regularFile },
        { "all three.fxb", EntryKind::regularFile },
        { "hidden.fxb", EntryKind::regularFile },
        { "system.fxb", EntryKind::regularFile },
        { "archived system.fxb", EntryKind::regularFile },
    };
    EXPECT_EQ (listed, expected);

    // What the browser then does with them: each file reads as itself, each folder is one.
    for (auto [name, word] : attributes)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (platform::entryKind (root.getChildFile (juce::String (name) + " folder")), EntryKind::folder);
        EXPECT_EQ (platform::entryKind (root.getChildFile (juce::String (name) + ".fxb")), EntryKind::regularFile);
        // Each file holds its own name as text, so reading at most 1024 bytes must give back
        // exactly that name.
        EXPECT_EQ (platform::readRegularFile (root.getChildFile (juce::String (name) + ".fxb"), 1024), std::optional<std::string> (name));
    }
}
#endif
