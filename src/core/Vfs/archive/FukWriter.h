#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/archive/FukFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {

class FsHandle;
class FsWriterHandle;

// Writes one ".fuk" archive from a directory of the file tree, one file per step, so that the
// work spreads over frames and can wait for files that are still being produced. The tables
// are written before the first file and again, complete, after the last.
class FukWriter : public ReferencedObject {
public:
    enum class Step {
        More,     // files remain to copy
        Finished, // the archive is complete (or nothing was started)
        Failed,   // a file could not be opened or read, or the stream refused a write: see error()
    };

    // Site code of the writer's reports.
    static constexpr std::uint32_t kReportCode = 7385;
    // Bytes moved per read while copying.
    static constexpr std::int32_t kCopyPieceSize = 65536;
    // Pause when a generated file has no data yet.
    static constexpr std::uint32_t kNotReadyPauseMs = 1;

    // Says whether a file or directory below the source directory may go into the archive.
    using SourceFilter = std::function<bool(const FsNode&)>;

    FukWriter();
    ~FukWriter() override;

    // Starts an archive, at the stream's position, of the files below the directory whose
    // names end with one of the suffixes (and that the filter, when there is one, lets in):
    // collects them, reports their count and writes the head. False when the stream is not
    // usable or nothing matches.
    bool writeArchive(FsWriterHandle* stream, FsNode* sourceDirectory, const std::vector<std::string>& suffixes,
                      SourceFilter filter = {});
    Step copyStep();

    const std::string& error() const { return m_error; }

    // True when the name ends with one of the suffixes (byte for byte).
    static bool matchesSuffix(const char* name, const std::vector<std::string>& suffixes);

private:
    enum class State { Idle, Copying, Finished, Failed };
    struct QueuedFile {
        FsNode::Link node;
        std::uint32_t index = 0;
    };

    std::uint32_t collect(FsNode* directory, const std::vector<std::string>& suffixes, const SourceFilter& filter,
                          std::vector<FsNode*>& order);
    void buildTables(const std::vector<FsNode*>& order);
    std::int32_t collectedIndex(const FsNode* node) const;
    bool writeHead();
    bool writeBytes(const void* bytes, std::uint64_t count);
    bool writeZeros(std::uint64_t count);
    Step fail(std::string message);
    void releaseAll();

    std::unordered_map<const FsNode*, std::uint32_t> m_indices;
    std::vector<FukFormat::NodeRecord> m_nodeTable;
    std::vector<FukFormat::EntryRecord> m_entryTable;
    std::vector<char> m_nameBlock;
    std::vector<QueuedFile> m_queue; // taken from the back
    QueuedFile m_current;
    RefPtr<FsHandle> m_handle;
    std::vector<unsigned char> m_piece;
    std::uint64_t m_start = 0;
    RefPtr<FsWriterHandle> m_stream;
    State m_state = State::Idle;
    std::string m_error;
};

} // namespace Core
