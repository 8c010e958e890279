#pragma once

#include "platform/FileEntries.h"

#include <cstdint>
#include <optional>

/** What a Windows directory entry is, read from its attribute word and, for a reparse point, its
    reparse tag. Plain arithmetic on the two numbers: the Windows build's file calls use it, and
    it reads the same on any system. */
namespace platform::entryAttributes
{
// The system's attribute bits and reparse tags by their documented values: not every SDK defines
// the cloud-file ones.
constexpr std::uint32_t readOnly = 0x1;
constexpr std::uint32_t hidden = 0x2;
constexpr std::uint32_t system = 0x4;
constexpr std::uint32_t directory = 0x10;
constexpr std::uint32_t archive = 0x20;
constexpr std::uint32_t device = 0x40;
constexpr std::uint32_t normal = 0x80;
constexpr std::uint32_t temporary = 0x100;
constexpr std::uint32_t sparseFile = 0x200;
constexpr std::uint32_t reparsePoint = 0x400;
constexpr std::uint32_t compressed = 0x800;
constexpr std::uint32_t offline = 0x1000;
constexpr std::uint32_t notContentIndexed = 0x2000;
constexpr std::uint32_t encrypted = 0x4000;
constexpr std::uint32_t recallOnOpen = 0x40000;
constexpr std::uint32_t pinned = 0x80000;
constexpr std::uint32_t unpinned = 0x100000;
constexpr std::uint32_t recallOnDataAccess = 0x400000;

constexpr std::uint32_t mountPointTag = 0xA0000003; // a junction
constexpr std::uint32_t symbolicLinkTag = 0xA000000C;
constexpr std::uint32_t cloudTag = 0x9000001A; // with 0 to F in the bits of cloudTagMask
constexpr std::uint32_t cloudTagMask = 0xF000;
constexpr std::uint32_t oneDriveTag = 0x80000021;

/** A link: a reparse point whose tag stands for another named entry (symbolic links, junctions). */
bool isLink (std::uint32_t attributes, std::uint32_t reparseTag) noexcept;

/** What the entry is. Links and devices are `other`; everything else with the directory bit is a
    folder and without it a regular file, cloud files and placeholders included. */
EntryKind kindOf (std::uint32_t attributes, std::uint32_t reparseTag) noexcept;

/** What a folder listing shows of the entry, or nothing when it leaves it out. Every regular file
    is shown. A folder is shown unless it is hidden, a system folder or a link, or carries an
    attribute besides read-only, archive, not-content-indexed and those of cloud-synced folders. */
std::optional<EntryKind> listedKindOf (std::uint32_t attributes, std::uint32_t reparseTag) noexcept;
}
