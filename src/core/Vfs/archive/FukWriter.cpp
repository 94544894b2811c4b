/*
 * Packs the matching files below a directory into one archive on a seekable stream. writeArchive
 * numbers the nodes, builds the tables, writes them with unfilled entries and queues the files;
 * repeated copyStep calls then append the data and fill in the entries. The node table, the entry
 * table and m_indices share one numbering, the position in the collected order. The second writing
 * of the head lands exactly on the first, so the tables must not change size in between. A failure
 * from the first head onwards goes through fail, which ends the writer for good.
 */
#include "core/Vfs/archive/FukWriter.h"

#include "core/Report.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsHandleWin32.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsWriterHandle.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace Core {

namespace {

// The stream takes its count as a signed 32-bit number, so writeBytes splits longer runs into
// pieces of at most this size.
constexpr std::uint64_t kMaxWrite = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
// Offsets and sizes are 32-bit fields.
constexpr std::uint64_t kMaxArchiveOffset = std::numeric_limits<std::uint32_t>::max() & ~FukFormat::kFlagMask;

// True when the handle reads a disk file, itself or through the handles it wraps (an archive
// entry): such data is there, and a read that gives nothing has failed.
bool readsFromDisk(const FsHandle& handle)
{
    for (const FsHandle* h = &handle; h != nullptr; h = h->inner()) {
        if (h->isDiskFile()) {
            return true;
        }
    }
    return false;
}

// True when a disk file the handle reads (itself or through the handles it wraps) could not be
// opened: it has no data to give, whatever its size said.
bool diskFileUnopened(const FsHandle& handle)
{
    for (const FsHandle* h = &handle; h != nullptr; h = h->inner()) {
        if (const auto* disk = dynamic_cast<const FsHandleWin32*>(h); disk != nullptr && !disk->isOpen()) {
            return true;
        }
    }
    return false;
}

} // namespace

FukWriter::FukWriter() = default;

FukWriter::~FukWriter() = default;

bool FukWriter::matchesSuffix(const char* name, const std::vector<std::string>& suffixes)
{
    const std::string_view text(name);
    // An empty list matches no name, while an empty suffix in the list matches every name.
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [text](const std::string& suffix) { return text.ends_with(suffix); });
}

bool FukWriter::writeArchive(FsWriterHandle* stream, FsNode* sourceDirectory,
                             const std::vector<std::string>& suffixes, SourceFilter filter)
{
    // Only an Idle writer starts, so one that has finished or failed cannot be used again. A call
    // that finds no files leaves it Idle, and another may follow.
    if (m_state != State::Idle || stream == nullptr || !stream->isOk() || !stream->seekTellSupported()) {
        return false;
    }
    m_start = static_cast<std::uint64_t>(std::max<std::int64_t>(stream->tell64(), 0));
    m_stream = stream;

    std::vector<FsNode*> order;
    const std::uint32_t count =
        sourceDirectory != nullptr && sourceDirectory->isDirectory() ? collect(sourceDirectory, suffixes, filter, order)
                                                                     : 0;
    CORE_REPORT(kReportCode, "Core::FukWriter::writeArchive", "create archive of %u nodes", count);
    if (count == 0) {
        m_indices.clear();
        m_stream.reset();
        return false;
    }

    buildTables(order);
    // This first writing reserves the room of the tables and leaves the stream at the aligned
    // position where the first file's data goes.
    if (!writeHead()) {
        fail("cannot write the archive's tables");
        return false;
    }
    // The index is looked up now because m_indices is emptied below. copyStep takes from the back,
    // so files collected as a, b, c are copied as c, b, a.
    for (FsNode* node : order) {
        if (!node->isDirectory()) {
            m_queue.push_back({FsNode::Link(node), m_indices.at(node)});
        }
    }
    m_indices.clear();
    m_state = State::Copying;
    return true;
}

// Numbers the nodes depth first, each directory behind its contents, and returns how many it
// added. A directory with files a and b and an empty subdirectory gives a 0, b 1 and itself 2, and
// returns 3. The filter can cut off a whole subdirectory but is not asked about the source
// directory; suffixes apply to files only.
std::uint32_t FukWriter::collect(FsNode* directory, const std::vector<std::string>& suffixes,
                                 const SourceFilter& filter, std::vector<FsNode*>& order)
{
    std::uint32_t count = 0;
    for (FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->isDirectory()) {
            if (!filter || filter(*child)) {
                count += collect(child, suffixes, filter, order);
            }
        } else if (matchesSuffix(child->name(), suffixes) && (!filter || filter(*child))) {
            m_indices[child] = static_cast<std::uint32_t>(order.size());
            order.push_back(child);
            ++count;
        }
    }
    if (count == 0) {
        return 0; // nothing below: the directory is left out
    }
    m_indices[directory] = static_cast<std::uint32_t>(order.size());
    order.push_back(directory);
    return count + 1;
}

// Nodes that were not collected give kNoNode just as null does. The source directory's parent is
// such a node, which makes the source directory the root of the archive.
std::int32_t FukWriter::collectedIndex(const FsNode* node) const
{
    if (node == nullptr) {
        return FukFormat::kNoNode;
    }
    const auto it = m_indices.find(node);
    return it != m_indices.end() ? static_cast<std::int32_t>(it->second) : FukFormat::kNoNode;
}

// Needs m_indices as collect left it. Entries stay at their defaults here and are filled in by
// copyStep.
void FukWriter::buildTables(const std::vector<FsNode*>& order)
{
    m_nodeTable.assign(order.size(), FukFormat::NodeRecord{});
    m_entryTable.assign(order.size(), FukFormat::EntryRecord{});
    m_nameBlock.clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const FsNode* node = order[i];
        FukFormat::NodeRecord& record = m_nodeTable[i];
        record.parent = collectedIndex(node->parent());
        // Uncollected nodes of a chain are skipped.
        for (const FsNode* child = node->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (const std::int32_t index = collectedIndex(child); index != FukFormat::kNoNode) {
                record.firstChild = index;
                break;
            }
        }
        // With siblings a, b and c of which b was left out, a links straight to c.
        for (const FsNode* next = node->nextSibling(); next != nullptr; next = next->nextSibling()) {
            if (const std::int32_t index = collectedIndex(next); index != FukFormat::kNoNode) {
                record.nextSibling = index;
                break;
            }
        }
        // Taken before the name is appended: the names "ab" and "c" get offsets 0 and 3, each
        // ending in its own zero byte.
        record.nameOffset = static_cast<std::uint32_t>(m_nameBlock.size());
        const std::string_view name(node->name());
        m_nameBlock.insert(m_nameBlock.end(), name.begin(), name.end());
        m_nameBlock.push_back('\0');
    }
}

// Writes all of the bytes or reports failure; a short write counts as a failure. A count of 0
// succeeds.
bool FukWriter::writeBytes(const void* bytes, std::uint64_t count)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const auto piece = static_cast<std::int32_t>(std::min(count, kMaxWrite));
        if (!m_stream || m_stream->write(data, piece) != piece) {
            return false;
        }
        data += piece;
        count -= static_cast<std::uint64_t>(piece);
    }
    return true;
}

// Serves only the gaps up to the next aligned position, so more than kAlignment bytes are refused.
bool FukWriter::writeZeros(std::uint64_t count)
{
    static constexpr unsigned char kZeros[FukFormat::kAlignment] = {};
    return count <= sizeof kZeros && writeBytes(kZeros, count);
}

// Always starts from m_start, wherever the stream stands, and ends behind the padding that follows
// the name block. The order is header, node records, entry records, names.
bool FukWriter::writeHead()
{
    if (m_stream->seek64(static_cast<std::int64_t>(m_start), FsWriterHandle::SeekStart) != FsWriterHandle::Success) {
        return false;
    }
    const std::size_t count = m_nodeTable.size();
    std::vector<unsigned char> bytes(FukFormat::kHeaderSize +
                                     count * (FukFormat::kNodeRecordSize + FukFormat::kEntryRecordSize));
    FukFormat::Header header;
    header.nodeCount = static_cast<std::uint32_t>(count);
    header.nameBlockSize = static_cast<std::uint32_t>(m_nameBlock.size());
    FukFormat::writeHeader(bytes.data(), header);
    unsigned char* out = bytes.data() + FukFormat::kHeaderSize;
    for (const FukFormat::NodeRecord& record : m_nodeTable) {
        FukFormat::writeNode(out, record);
        out += FukFormat::kNodeRecordSize;
    }
    for (const FukFormat::EntryRecord& record : m_entryTable) {
        FukFormat::writeEntry(out, record);
        out += FukFormat::kEntryRecordSize;
    }
    if (!writeBytes(bytes.data(), bytes.size()) || !writeBytes(m_nameBlock.data(), m_nameBlock.size())) {
        return false;
    }
    const std::int64_t position = m_stream->tell64();
    if (position < 0) {
        return false;
    }
    const auto at = static_cast<std::uint64_t>(position);
    return writeZeros(FukFormat::alignUp(at) - at);
}

// Works on one file until its handle is exhausted. More comes back either because further files
// are queued or because the current one has no data yet; in the second case m_current and m_handle
// stay set and the next call resumes the same file.
FukWriter::Step FukWriter::copyStep()
{
    switch (m_state) {
    case State::Idle:
    case State::Finished: return Step::Finished;
    case State::Failed: return Step::Failed;
    case State::Copying: break;
    }

    if (!m_current.node) {
        if (m_queue.empty()) {
            return Step::Finished;
        }
        m_current = std::move(m_queue.back());
        m_queue.pop_back();
        m_handle = m_current.node->open();
        if (!m_handle) {
            return fail("cannot open " + m_current.node->path());
        }
        // A disk file that has vanished or cannot be read still gives a handle, with nothing to
        // read: never an empty entry in its place.
        const auto size = m_current.node->getAttribute(FsProvider::kAttributeSize);
        // A disk file that opened but has nothing to read passes when its size is 0 or unknown, so
        // an empty file is still archived.
        if (diskFileUnopened(*m_handle) ||
            (readsFromDisk(*m_handle) && !m_handle->isOk() && size.value_or(0) != 0)) {
            return fail("cannot read " + m_current.node->path());
        }
    }

    FukFormat::EntryRecord& entry = m_entryTable[m_current.index];
    // Data lies behind the padded head, so a smaller offset means that this file has not been
    // started. A resumed file keeps the offset of its first step.
    if (entry.offset() < FukFormat::kAlignment) {
        const std::int64_t position = m_stream->tell64();
        if (position < 0 || static_cast<std::uint64_t>(position) > kMaxArchiveOffset) {
            return fail("the archive grows past 4 GiB at " + m_current.node->path());
        }
        const auto offset = static_cast<std::uint32_t>(position) & ~FukFormat::kFlagMask;
        entry.offsetAndFlags = offset | (entry.offsetAndFlags & FukFormat::kFlagMask);
    }

    m_piece.resize(kCopyPieceSize);
    while (m_handle->isOk()) {
        const std::int32_t n = m_handle->read(m_piece.data(), kCopyPieceSize);
        if (n <= 0) {
            if (readsFromDisk(*m_handle)) {
                return fail("read failed in " + m_current.node->path());
            }
            // Generated or converted data that is not there yet: the next step goes on.
            os::sleepMs(kNotReadyPauseMs);
            return Step::More;
        }
        if (!writeBytes(m_piece.data(), static_cast<std::uint64_t>(n))) {
            return fail("cannot write the archive at " + m_current.node->path());
        }
    }

    // The length comes from the stream position, so it includes what earlier steps copied: a start
    // at 4096 and an end at 5000 give 904. The check also catches a negative position from a
    // failed tell.
    const std::int64_t end = m_stream->tell64();
    if (end < static_cast<std::int64_t>(entry.offset())) {
        return fail("cannot write the archive at " + m_current.node->path());
    }
    const std::uint64_t length = static_cast<std::uint64_t>(end) - entry.offset();
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        return fail(m_current.node->path() + " is larger than 4 GiB");
    }
    // An empty file writes nothing, not even padding, so the next file may get the same offset.
    if (length > 0) {
        const auto at = static_cast<std::uint64_t>(end);
        if (!writeZeros(FukFormat::alignUp(at) - at)) {
            return fail("cannot write the archive at " + m_current.node->path());
        }
        // The bytes go in as they were read, so both sizes are equal.
        entry.size = static_cast<std::uint32_t>(length);
        entry.storedSize = static_cast<std::uint32_t>(length);
    }
    m_handle.reset();
    m_current = {};

    if (!m_queue.empty()) {
        return Step::More;
    }
    // The last file is padded by now; this moves the stream back to the start and leaves it behind
    // the tables, not at the end of the archive.
    if (!writeHead()) {
        return fail("cannot write the archive's tables");
    }
    m_stream->flush();
    releaseAll();
    m_state = State::Finished;
    return Step::Finished;
}

// Callers build the message from m_current, so it must be complete before releaseAll drops that
// node. Later copyStep calls keep returning Failed.
FukWriter::Step FukWriter::fail(std::string message)
{
    m_error = std::move(message);
    CORE_REPORT(kReportCode, "Core::FukWriter::copyStep", "archive not written: %s", m_error.c_str());
    releaseAll();
    m_state = State::Failed;
    return Step::Failed;
}

// Leaves m_error and m_state alone, so error() can still be read. Bytes already written stay in
// the stream.
void FukWriter::releaseAll()
{
    m_indices.clear();
    m_nodeTable = {};
    m_entryTable = {};
    m_nameBlock = {};
    m_queue.clear();
    m_handle.reset();
    m_current = {};
    m_piece = {};
    m_stream.reset();
}

} // namespace Core
