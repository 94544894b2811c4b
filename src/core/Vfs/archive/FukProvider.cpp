/*
 * Mounts an archive as nodes of the file tree and serves the data of its files. Loading reads the
 * header and tables, checks them completely, then builds the nodes in one block that also holds
 * the entry table and the names, and merges them into the target directory last. A node's index is
 * also its entry's index, which is how opening a file finds its range. The same reading and
 * checking code serves inspection, which builds no nodes and tells whether each file's entry was
 * filled in.
 */
#include "core/Vfs/archive/FukProvider.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRangeHandle.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/archive/FukArchiveFile.h"
#include "core/Vfs/archive/FukEntryHandle.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Core {

namespace {

using NodeRecord = FukFormat::NodeRecord;
constexpr std::int32_t kNoNode = FukFormat::kNoNode;

// Reads exactly `count` bytes: reads until they are all there, the handle has no more data or
// a read gives nothing.
bool readExactly(FsHandle& handle, unsigned char* buffer, std::uint64_t count)
{
    std::uint64_t done = 0;
    while (done < count && handle.isOk()) {
        constexpr auto kMaxRead = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
        // A single read takes a signed 32-bit count, so larger amounts go in pieces: 5368709120
        // bytes are read as 2147483647, 2147483647 and 1073741826.
        const auto piece = static_cast<std::int32_t>(std::min(count - done, kMaxRead));
        const std::int32_t n = handle.read(buffer + done, piece);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::uint64_t>(n);
    }
    return done == count;
}

// The archive's length in bytes: from the handle when it can seek, else the node's "size".
std::optional<std::uint64_t> archiveLength(FsHandle& handle, const FsNode* archive)
{
    if (handle.seekTellSupported()) {
        if (handle.seek64(0, FsHandle::SeekEnd) != FsHandle::Success) {
            return std::nullopt;
        }
        const std::int64_t end = handle.tell64();
        // Back to the start, because readTables() reads the header from the current position.
        if (end < 0 || handle.seek64(0, FsHandle::SeekStart) != FsHandle::Success) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(end);
    }
    if (archive == nullptr) {
        return std::nullopt;
    }
    if (const auto size = archive->getAttribute(FsProvider::kAttributeSize)) {
        return *size;
    }
    return std::nullopt;
}

// The root's index is set only together with Mounted; on a fault it stays kNoNode and must not be
// used as an index.
struct Structure {
    FukProvider::MountResult result;
    std::int32_t root = kNoNode;
};

// Checks everything the nodes are built from, before any is: links inside the table, one tree
// below the root in which every node hangs exactly once under the parent it names, names that
// end inside the name block, file data inside the archive.
Structure checkStructure(const std::vector<NodeRecord>& nodes, const unsigned char* entries, const char* names,
                         std::uint32_t nameBlockSize, std::uint64_t length)
{
    using R = FukProvider::MountResult;
    const auto count = static_cast<std::int64_t>(nodes.size());
    // kNoNode passes as "no link"; whatever else passes can be used as an index by the walks
    // below.
    const auto inTable = [count](std::int32_t link) { return link >= kNoNode && link < count; };

    std::int32_t root = kNoNode;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NodeRecord& node = nodes[i];
        if (!inTable(node.nextSibling) || !inTable(node.firstChild) || !inTable(node.parent)) {
            return {R::NodeOutOfRange};
        }
        // With several parentless nodes the last one wins here. The others are never reached from
        // it, so the count after the walk turns such a table down.
        if (node.parent == kNoNode) {
            root = static_cast<std::int32_t>(i);
        }
    }
    for (const NodeRecord& node : nodes) {
        if (node.nameOffset >= nameBlockSize) {
            return {R::NameOutOfRange};
        }
        const char* name = names + node.nameOffset;
        // The search stops at the end of the name block, so a name without a terminator is caught
        // here and later code can use each name as a C string.
        const void* end = std::memchr(name, '\0', nameBlockSize - node.nameOffset);
        if (end == nullptr) {
            return {R::NameOutOfRange};
        }
        if (std::memchr(name, '/', static_cast<std::size_t>(static_cast<const char*>(end) - name)) != nullptr) {
            return {R::NameWithSlash};
        }
    }
    if (root == kNoNode) {
        return {R::NoRoot};
    }
    // The walk starts at the root's children and would not notice a sibling of the root.
    if (nodes[static_cast<std::size_t>(root)].nextSibling != kNoNode) {
        return {R::BrokenLinks};
    }

    std::vector<std::uint8_t> reached(nodes.size(), 0);
    std::vector<std::pair<std::int32_t, std::uint32_t>> directories{{root, 0}}; // node, depth
    reached[static_cast<std::size_t>(root)] = 1;
    std::size_t reachedCount = 1;
    while (!directories.empty()) {
        const auto [directory, depth] = directories.back();
        directories.pop_back();
        for (std::int32_t child = nodes[static_cast<std::size_t>(directory)].firstChild; child != kNoNode;
             child = nodes[static_cast<std::size_t>(child)].nextSibling) {
            const auto index = static_cast<std::size_t>(child);
            // The mark ends cycles as well as shared nodes. If the root's first child is node 1,
            // node 1 leads to node 2 and node 2 back to node 1, the second visit to node 1 finds
            // it marked and the loop stops.
            if (reached[index] != 0 || nodes[index].parent != directory) {
                return {R::BrokenLinks};
            }
            reached[index] = 1;
            ++reachedCount;
            if (nodes[index].firstChild != kNoNode) {
                // The root has depth 0 and a directory at exactly kMaxDepth still passes. Only
                // nodes with children count, so a file may lie one level deeper.
                if (depth + 1 > FukProvider::kMaxDepth) {
                    return {R::TooDeep};
                }
                directories.emplace_back(child, depth + 1);
            }
        }
    }
    // A node that was never reached is stray: a second root, or a group of nodes that link only to
    // each other.
    if (reachedCount != nodes.size()) {
        return {R::BrokenLinks};
    }

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].firstChild != kNoNode) {
            continue;
        }
        const FukFormat::EntryRecord entry = FukFormat::readEntry(entries + i * FukFormat::kEntryRecordSize);
        // The sum is made in 64 bits. With an archive of 4150 bytes, a file at 4096 with 100 bytes
        // would end at 4196 and is refused. Entries whose two sizes differ are not checked,
        // because open() gives no handle for them.
        if (entry.storedSize == entry.size &&
            static_cast<std::uint64_t>(entry.offset()) + entry.storedSize > length) {
            return {R::EntryPastEnd};
        }
    }
    return {R::Mounted, root};
}

// True when every path of the archive's nodes below the target keeps a hash of its own: no
// other path of the tree, and no other path of the archive, holds it.
bool pathHashesFree(const std::vector<NodeRecord>& nodes, const char* names, std::int32_t root, const FsNode& target)
{
    const FsRoot* tree = FsRoot::instance();
    std::unordered_map<std::uint32_t, std::string> taken;
    struct Pending {
        std::int32_t directory;
        std::uint32_t hash;
        std::string path;
    };
    std::vector<Pending> pending{{root, target.pathHash(), target.path()}};
    while (!pending.empty()) {
        const Pending directory = std::move(pending.back());
        pending.pop_back();
        // Hashes are continued rather than computed anew: a child's hash goes on from its
        // directory's hash with the slash and then the name.
        const std::uint32_t prefix = hashString(directory.hash, "/");
        for (std::int32_t child = nodes[static_cast<std::size_t>(directory.directory)].firstChild; child != kNoNode;
             child = nodes[static_cast<std::size_t>(child)].nextSibling) {
            const NodeRecord& node = nodes[static_cast<std::size_t>(child)];
            const char* name = names + node.nameOffset;
            const std::uint32_t hash = hashString(prefix, name);
            std::string path = directory.path + "/" + name;
            // A node of the tree with the same path is no clash, since the merge deals with it;
            // only a different path under the same hash is.
            if (const FsNode* existing = tree != nullptr ? tree->findNodeByHash(hash) : nullptr;
                existing != nullptr && existing->path() != path) {
                return false;
            }
            const auto [it, added] = taken.emplace(hash, path);
            // Two siblings of the same name give the same path and so the same hash, which is
            // allowed here.
            if (!added && it->second != path) {
                return false;
            }
            if (node.firstChild != kNoNode) {
                pending.push_back({child, hash, std::move(path)});
            }
        }
    }
    return true;
}

// An archive's tables, read and checked: the node records, and one block that holds the entry
// table and the name block with room for the nodes behind them.
struct Tables {
    // `entries` and `names` point into `block`. Moving the block to another owner leaves its
    // memory in place, so both stay valid afterwards.
    std::vector<NodeRecord> records;
    std::unique_ptr<unsigned char[]> block;
    const unsigned char* entries = nullptr;
    const char* names = nullptr;
    std::uint64_t nodesOffset = 0;
    std::int32_t root = kNoNode;
};

// Reads strictly forward, header, node records, then entries and names, so a handle that cannot
// seek works too as long as the archive's node gives a size. Anything but Mounted means `out` may
// be half filled and must be dropped.
FukProvider::MountResult readTables(FsHandle& handle, const FsNode* archive, Tables& out)
{
    using R = FukProvider::MountResult;
    const std::optional<std::uint64_t> length = archiveLength(handle, archive);
    if (!length) {
        return R::LengthUnknown;
    }
    unsigned char headerBytes[FukFormat::kHeaderSize];
    if (!readExactly(handle, headerBytes, sizeof headerBytes)) {
        return R::BadHeader;
    }
    const FukFormat::Header header = FukFormat::readHeader(headerBytes);
    if (header.magic != FukFormat::kMagic || header.reserved != 0) {
        return R::BadHeader;
    }
    const std::uint64_t count = header.nodeCount;
    const std::uint64_t nodeTableSize = count * FukFormat::kNodeRecordSize;
    const std::uint64_t entriesAndNames = count * FukFormat::kEntryRecordSize + header.nameBlockSize;
    // 64-bit sums cannot wrap here; the length bounds every allocation below.
    if (FukFormat::kHeaderSize + nodeTableSize + entriesAndNames > *length) {
        return R::ShortTables;
    }

    out.records.resize(static_cast<std::size_t>(count));
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(nodeTableSize));
        if (!readExactly(handle, bytes.data(), nodeTableSize)) {
            return R::ShortTables;
        }
        for (std::size_t i = 0; i < out.records.size(); ++i) {
            out.records[i] = FukFormat::readNode(bytes.data() + i * FukFormat::kNodeRecordSize);
        }
    }

    // Rounds up to the next address fit for an FsNode: with an alignment of 8, tables of 61 bytes
    // put the nodes at 64. The block is allocated without being cleared, and the node part stays
    // raw memory until load() constructs the nodes there.
    out.nodesOffset = (entriesAndNames + alignof(FsNode) - 1) & ~std::uint64_t{alignof(FsNode) - 1};
    out.block = std::make_unique_for_overwrite<unsigned char[]>(
        static_cast<std::size_t>(out.nodesOffset + count * sizeof(FsNode)));
    if (!readExactly(handle, out.block.get(), entriesAndNames)) {
        return R::ShortTables;
    }
    out.entries = out.block.get();
    out.names = reinterpret_cast<const char*>(out.block.get() + count * FukFormat::kEntryRecordSize);

    const Structure structure = checkStructure(out.records, out.entries, out.names, header.nameBlockSize, *length);
    out.root = structure.root;
    return structure.result;
}

} // namespace

FukProvider::FukProvider() = default;

// The block is a plain byte array, so releasing it runs no FsNode destructor; the nodes must have
// ended before.
FukProvider::~FukProvider()
{
    // Every node held the provider: none of them is left in the block.
    m_block.reset();
    m_name.clear();
    m_file.reset();
    m_archive.reset();
}

// Picks the faults found in tables that could be read in full. Files that are no archive, are cut
// short or have no root are not among them, so mount() turns those down without an error report.
bool FukProvider::isStructuralFault(MountResult result)
{
    switch (result) {
    case MountResult::NodeOutOfRange:
    case MountResult::NameOutOfRange:
    case MountResult::NameWithSlash:
    case MountResult::EntryPastEnd:
    case MountResult::BrokenLinks:
    case MountResult::TooDeep:
    case MountResult::PathHashTaken: return true;
    default: return false;
    }
}

const char* FukProvider::describe(MountResult result)
{
    switch (result) {
    case MountResult::Mounted: return "mounted";
    case MountResult::MountedAlready: return "the provider holds an archive already";
    case MountResult::NoTarget: return "no directory to mount into";
    case MountResult::NoArchive: return "the archive cannot be opened";
    case MountResult::LengthUnknown: return "the archive's length cannot be told";
    case MountResult::BadHeader: return "not an archive (short header, wrong magic or reserved word)";
    case MountResult::ShortTables: return "the tables reach past the end of the archive";
    case MountResult::NoRoot: return "the archive has no root directory";
    case MountResult::NodeOutOfRange: return "a link points outside the node table";
    case MountResult::NameOutOfRange: return "a name lies outside the name block";
    case MountResult::NameWithSlash: return "a name holds a slash";
    case MountResult::EntryPastEnd: return "a file's data reaches past the end of the archive";
    case MountResult::BrokenLinks: return "the nodes do not form one tree (cycle, shared or stray node)";
    case MountResult::TooDeep: return "directories are nested too deeply";
    case MountResult::PathHashTaken: return "a path's hash is held by another path of the tree";
    case MountResult::Incomplete: return "a file's entry was never filled in (an interrupted write)";
    }
    return "unknown";
}

// For the game's own archives: path hashes are not compared and the nodes are not marked as
// outside input. The archive's path can be read for the report because structural faults arise
// only after load() has found the archive non-null.
bool FukProvider::mount(FsNode* archive, FukProvider* provider, FsNode* target, int mode)
{
    if (provider == nullptr) {
        return false;
    }
    const MountResult result = provider->load(archive, target, mode, Trust::GameData);
    if (isStructuralFault(result)) {
        CORE_ERROR(FsRoot::kErrorCode, "Core::FukProvider::mount", "damaged archive %s: %s",
                   archive->path().c_str(), describe(result));
    }
    return result == MountResult::Mounted;
}

// For archives from outside: nodes are marked as such, hash clashes are refused, and every refusal
// by load() is reported, whatever its cause.
FukProvider::MountResult FukProvider::mountChecked(FsNode* archive, FukProvider* provider, FsNode* target, int mode)
{
    if (provider == nullptr) {
        return MountResult::NoArchive;
    }
    const MountResult result = provider->load(archive, target, mode, Trust::Outside);
    if (result != MountResult::Mounted) {
        CORE_REPORT(FsRoot::kErrorCode, "Core::FukProvider::mountChecked", "archive %s declined: %s",
                    archive != nullptr ? archive->path().c_str() : "(none)", describe(result));
    }
    return result;
}

// The provider's members stay untouched until the last check has passed, so after a refusal the
// same provider can load again. Once m_block is set, it is taken for good and further calls return
// MountedAlready.
FukProvider::MountResult FukProvider::load(FsNode* archive, FsNode* target, int mode, Trust trust)
{
    if (m_block) {
        return MountResult::MountedAlready;
    }
    if (target == nullptr) {
        const FsRoot* tree = FsRoot::instance();
        target = tree != nullptr ? tree->root() : nullptr;
    }
    if (target == nullptr || !target->isDirectory()) {
        return MountResult::NoTarget;
    }
    if (archive == nullptr) {
        return MountResult::NoArchive;
    }
    // Holds the archive's node for the whole call, including the merge into the tree.
    const FsNode::Link holdArchive(archive);
    const RefPtr<FsHandle> handle = archive->open();
    if (!handle) {
        return MountResult::NoArchive;
    }
    Tables tables;
    if (const MountResult read = readTables(*handle, archive, tables); read != MountResult::Mounted) {
        return read;
    }
    const std::vector<NodeRecord>& records = tables.records;
    const std::uint64_t count = records.size();
    const unsigned char* entries = tables.entries;
    const char* names = tables.names;
    const std::uint64_t nodesOffset = tables.nodesOffset;
    // Must come before the first node is built, while refusing still costs nothing.
    if (trust == Trust::Outside && target->isLinked() && !pathHashesFree(records, names, tables.root, *target)) {
        return MountResult::PathHashTaken;
    }

    m_block = std::move(tables.block);
    m_entries = entries;
    m_names = names;
    m_count = static_cast<std::uint32_t>(count);
    m_nodes = reinterpret_cast<FsNode*>(m_block.get() + nodesOffset);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const NodeRecord& record = records[i];
        new (&m_nodes[i]) FsNode(FsNode::Embedded{}, this, i, record.firstChild != kNoNode, names + record.nameOffset);
        if (trust == Trust::Outside) {
            m_nodes[i].markOutsideInput();
        }
    }
    // A second pass is needed because links may point to higher indices, whose nodes do not exist
    // until the first pass is over.
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const NodeRecord& record = records[i];
        FsNode& node = m_nodes[i];
        if (record.nextSibling != kNoNode) {
            node.setNextSibling(&m_nodes[record.nextSibling]);
        }
        if (record.firstChild != kNoNode) {
            node.setFirstChild(&m_nodes[record.firstChild]);
        }
        if (record.parent != kNoNode) {
            node.setParent(&m_nodes[record.parent]);
        }
    }
    // No parent or sibling holds the root, so this link has to exist before the loop below gives
    // up the references from construction, or the root would end there.
    FsNode::Link root(&m_nodes[tables.root]);
    // From here on each node is held exactly by the links to it (the root by `root`).
    for (std::uint32_t i = 0; i < m_count; ++i) {
        m_nodes[i].removeReference();
    }

    m_name = kNamePrefix;
    m_name += archive->name();
    if (m_name.size() > kMaxNameLength) {
        m_name.resize(kMaxNameLength);
    }
    m_archive = archive;
    // One shared file serves the entries if the handle can seek. Otherwise m_file stays empty and
    // open() opens the archive again for each entry.
    if (handle->seekTellSupported()) {
        m_file = makeRef<FukArchiveFile>(handle.get());
    }

    // Comes last: once merged, nodes can be found and opened through the tree, and open() needs
    // m_archive and m_file in place.
    FsNode::mergeDirectory(target, root.get(), mode);
    return MountResult::Mounted;
}

// Takes a bare handle without a node to ask for the size, so a handle that cannot seek gives
// LengthUnknown.
FukProvider::MountResult FukProvider::inspect(FsHandle& archive)
{
    Tables tables;
    if (const MountResult read = readTables(archive, nullptr, tables); read != MountResult::Mounted) {
        return read;
    }
    for (std::size_t i = 0; i < tables.records.size(); ++i) {
        if (tables.records[i].firstChild != kNoNode) {
            continue;
        }
        const FukFormat::EntryRecord entry = FukFormat::readEntry(tables.entries + i * FukFormat::kEntryRecordSize);
        // File data cannot begin before the first aligned position, so a smaller value, such as
        // the 0 of an untouched entry, marks a write that stopped. Nodes without children are all
        // held to this, an empty directory included.
        if (entry.offsetAndFlags < FukFormat::kAlignment) {
            return MountResult::Incomplete;
        }
    }
    return MountResult::Mounted;
}

FukFormat::EntryRecord FukProvider::entry(std::uint32_t index) const
{
    // An index past the table gives a default record instead of a read outside the block.
    if (index >= m_count) {
        return {};
    }
    return FukFormat::readEntry(m_entries + static_cast<std::size_t>(index) * FukFormat::kEntryRecordSize);
}

// Returns an empty reference for an unknown index or an archive that cannot be opened; the handle
// it gives covers just the entry's own range of the archive.
RefPtr<FsHandle> FukProvider::open(const FsNode&, FsNode::ProviderData data)
{
    if (data >= m_count || !m_archive) {
        return {};
    }
    const FukFormat::EntryRecord record = entry(static_cast<std::uint32_t>(data));
    if (record.storedSize != record.size) {
        return {}; // no compressed entries exist in this format
    }
    if (m_file) {
        return RefPtr<FsHandle>::adopt(new FukEntryHandle(m_file.get(), record.offset(), record.storedSize));
    }
    RefPtr<FsHandle> archive = m_archive->open();
    if (!archive) {
        return {};
    }
    return RefPtr<FsHandle>::adopt(new FsRangeHandle(archive.get(), record.offset(), record.storedSize));
}

std::optional<std::uint64_t> FukProvider::getAttribute(const FsNode&, FsNode::ProviderData data,
                                                       std::string_view attribute)
{
    // Only the size belongs to the entry. Other attributes are answered by the archive's node, so
    // all files of one archive share them.
    if (attribute == kAttributeSize) {
        if (data >= m_count) {
            return std::nullopt;
        }
        return entry(static_cast<std::uint32_t>(data)).size;
    }
    if (!m_archive) {
        return std::nullopt;
    }
    return m_archive->getAttribute(attribute);
}

} // namespace Core
