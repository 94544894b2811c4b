#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Core {
class FsSoftLinkProvider;
class FukWriter;
class FsWriterHandle;
} // namespace Core

namespace Render {

class CommandBuffer_Dx9;
class Device_Dx9;

// Captures every command buffer of one frame, with the resources they use, into the archive
// "frame.cb" of the real file system: "cb.desc" holds the buffers, and one "%-8X.dump" entry
// per resource path hash links to the resource's file (or holds a buffer made in memory).
// Collects while its frame runs; then each writeStep does a few archive steps until the
// archive is complete.
class CbWriter_Dx9 : public Core::ReferencedObject {
public:
    // Report channel of a capture that could not be written.
    static constexpr std::uint32_t kReportChannel = 586;
    static constexpr const char* kSourceFile = ".\\Helpers\\CbWriter_Dx9";
    static constexpr const char* kArchiveName = "frame.cb";
    static constexpr const char* kDescriptionName = "cb.desc";
    // Archive steps per writeStep.
    static constexpr int kStepsPerCall = 10;

    // The device is not counted: it owns the writer.
    explicit CbWriter_Dx9(Device_Dx9* device);
    ~CbWriter_Dx9() override;

    // Keeps the buffer (counted) under the name; ignored once writing has begun.
    void add(CommandBuffer_Dx9* buffer, const char* name);
    // True while the capture is being written; false when it is complete (or could not be
    // written) and the writer can go.
    bool writeStep();

    std::size_t bufferCount() const { return m_buffers.size(); }

private:
    enum class Phase { Collecting, Writing, Finished };

    bool startCapture();
    std::vector<std::uint8_t> describeBuffers() const;
    void addResourceEntries();
    void addFile(Core::FsNode::Link node);
    void release();

    Device_Dx9* m_device;
    Phase m_phase = Phase::Collecting;
    std::vector<std::pair<std::string, Core::RefPtr<CommandBuffer_Dx9>>> m_buffers;
    Core::FsNode::Link m_directory;
    Core::RefPtr<Core::FsSoftLinkProvider> m_links;
    Core::RefPtr<Core::FukWriter> m_archive;
    Core::RefPtr<Core::FsWriterHandle> m_stream;
};

} // namespace Render
