#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/archive/FukFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Core {

// The files of a ".fuk" archive, merged into a directory of the file tree. All of the
// archive's nodes live in one block that the provider allocates at mount; each node holds
// the provider, so the block outlives the last of them. A node's provider data is its index
// into the entry table. The handle the archive was mounted through stays open and every entry
// reads through it (an archive whose handle cannot seek gets a new handle per entry).
class FsHandle;
class FukArchiveFile;

class FukProvider : public FsProvider {
public:
    static constexpr const char* kNamePrefix = "Fuk ";
    static constexpr std::size_t kMaxNameLength = 127;
    // Directory nesting deeper than any folder path the disk can hold (4096 bytes, at least two
    // per level) is refused: the tree walks its directories recursively.
    static constexpr std::uint32_t kMaxDepth = 2048;

    enum class MountResult {
        Mounted,
        MountedAlready, // the provider holds an archive already
        NoTarget,       // no directory to mount into
        NoArchive,      // the archive node gives no handle
        LengthUnknown,  // the archive's length cannot be told
        BadHeader,      // short header, wrong magic or reserved word not 0
        ShortTables,    // the tables reach past the end of the archive
        NoRoot,         // no node without a parent
        // Faults of the structure (game data: a fatal report).
        NodeOutOfRange, // a link to an index outside the node table
        NameOutOfRange, // a name offset outside the name block, or a name without its end
        NameWithSlash,  // a name holding "/"
        EntryPastEnd,   // a file's data reaching past the end of the archive
        BrokenLinks,    // a cycle, a node linked twice, a parent link that disagrees, a stray node
        TooDeep,        // directories nested deeper than kMaxDepth
        PathHashTaken,  // a path whose hash another path of the tree holds already
        // Only from inspect: a file whose entry was never filled in (a write that stopped).
        Incomplete,
    };

    FukProvider();
    ~FukProvider() override;

    // Mounts one of the game's own archives into the directory (the root without one) with
    // the insert mode. False when it cannot be read or its header or tables are bad; a fault
    // in its structure is a fatal report.
    static bool mount(FsNode* archive, FukProvider* provider, FsNode* target, int mode);
    // Mounts an archive from outside the game's data (the user's folder): every fault is
    // refused with its reason, nothing is merged and the program goes on.
    static MountResult mountChecked(FsNode* archive, FukProvider* provider, FsNode* target, int mode);
    // Reads and checks an archive without mounting it: Mounted when it could be mounted and
    // every file's entry was filled in.
    static MountResult inspect(FsHandle& archive);
    static const char* describe(MountResult result);
    static bool isStructuralFault(MountResult result);

    RefPtr<FsHandle> open(const FsNode& node, FsNode::ProviderData data) override;
    // "size" from the entry; everything else ("time") is the archive file's.
    std::optional<std::uint64_t> getAttribute(const FsNode& node, FsNode::ProviderData data,
                                              std::string_view attribute) override;
    const char* name() const override { return m_name.c_str(); }

    FsNode* archiveNode() const { return m_archive.get(); }
    std::uint32_t entryCount() const { return m_count; }
    FukFormat::EntryRecord entry(std::uint32_t index) const;

private:
    enum class Trust { GameData, Outside };

    MountResult load(FsNode* archive, FsNode* target, int mode, Trust trust);

    std::unique_ptr<unsigned char[]> m_block;
    const unsigned char* m_entries = nullptr;
    const char* m_names = nullptr;
    FsNode* m_nodes = nullptr;
    std::uint32_t m_count = 0;
    FsNode::Link m_archive;
    RefPtr<FukArchiveFile> m_file;
    std::string m_name;
};

} // namespace Core
