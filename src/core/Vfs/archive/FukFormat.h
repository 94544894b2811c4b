#pragma once
#include <cstddef>
#include <cstdint>

namespace Core {

// The ".fuk" archive layout, little-endian throughout, offsets from the archive's start:
// header (16 bytes), node table (16 bytes per node), entry table (12 bytes per node), name
// block (zero-ended names), zero bytes up to a multiple of 16, then each file's data, each
// padded with zero bytes up to the next multiple of 16.
struct FukFormat {
    static constexpr std::uint32_t kMagic = 0x12345678u;
    static constexpr std::uint32_t kHeaderSize = 16;
    static constexpr std::uint32_t kNodeRecordSize = 16;
    static constexpr std::uint32_t kEntryRecordSize = 12;
    static constexpr std::uint32_t kAlignment = 16;
    // The low four bits of an entry's offset word are flags, written as 0 and ignored.
    static constexpr std::uint32_t kFlagMask = 0x0000000Fu;
    // A link to no node.
    static constexpr std::int32_t kNoNode = -1;

    struct Header {
        std::uint32_t magic = kMagic;
        std::uint32_t reserved = 0;
        std::uint32_t nodeCount = 0;
        std::uint32_t nameBlockSize = 0;
    };

    // A node with no first child is a file; any other node is a directory.
    struct NodeRecord {
        std::int32_t nextSibling = kNoNode;
        std::int32_t firstChild = kNoNode;
        std::int32_t parent = kNoNode; // -1 for the archive's root directory
        std::uint32_t nameOffset = 0;  // into the name block
    };

    // Directories have an all-zero entry.
    struct EntryRecord {
        std::uint32_t size = 0;
        std::uint32_t storedSize = 0; // equal to size in every readable entry
        std::uint32_t offsetAndFlags = 0;

        std::uint32_t offset() const { return offsetAndFlags & ~kFlagMask; }
    };

    static std::uint32_t readU32(const unsigned char* bytes)
    {
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    static void writeU32(unsigned char* bytes, std::uint32_t value)
    {
        bytes[0] = static_cast<unsigned char>(value);
        bytes[1] = static_cast<unsigned char>(value >> 8);
        bytes[2] = static_cast<unsigned char>(value >> 16);
        bytes[3] = static_cast<unsigned char>(value >> 24);
    }

    static Header readHeader(const unsigned char* bytes)
    {
        return {readU32(bytes), readU32(bytes + 4), readU32(bytes + 8), readU32(bytes + 12)};
    }
    static void writeHeader(unsigned char* bytes, const Header& header)
    {
        writeU32(bytes, header.magic);
        writeU32(bytes + 4, header.reserved);
        writeU32(bytes + 8, header.nodeCount);
        writeU32(bytes + 12, header.nameBlockSize);
    }
    static NodeRecord readNode(const unsigned char* bytes)
    {
        return {static_cast<std::int32_t>(readU32(bytes)), static_cast<std::int32_t>(readU32(bytes + 4)),
                static_cast<std::int32_t>(readU32(bytes + 8)), readU32(bytes + 12)};
    }
    static void writeNode(unsigned char* bytes, const NodeRecord& node)
    {
        writeU32(bytes, static_cast<std::uint32_t>(node.nextSibling));
        writeU32(bytes + 4, static_cast<std::uint32_t>(node.firstChild));
        writeU32(bytes + 8, static_cast<std::uint32_t>(node.parent));
        writeU32(bytes + 12, node.nameOffset);
    }
    static EntryRecord readEntry(const unsigned char* bytes)
    {
        return {readU32(bytes), readU32(bytes + 4), readU32(bytes + 8)};
    }
    static void writeEntry(unsigned char* bytes, const EntryRecord& entry)
    {
        writeU32(bytes, entry.size);
        writeU32(bytes + 4, entry.storedSize);
        writeU32(bytes + 8, entry.offsetAndFlags);
    }

    // The next multiple of 16 from the value on.
    static constexpr std::uint64_t alignUp(std::uint64_t value)
    {
        return (value + kAlignment - 1) & ~static_cast<std::uint64_t>(kAlignment - 1);
    }
};

} // namespace Core
