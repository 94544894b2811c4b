#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <string>
#include <utility>
#include <vector>

namespace Render {

class CommandBuffer_Dx9;
class Device_Dx9;

// Captures every command buffer of one frame with the resources they use into the archive
// "frame.cb" of the real file system. Collects while the frame runs, then writes a few
// archive steps per frame until it is finished.
class CbWriter_Dx9 : public Core::ReferencedObject {
public:
    explicit CbWriter_Dx9(Device_Dx9* device);
    ~CbWriter_Dx9() override;

    // Keeps the buffer (counted) under the name; ignored once writing has begun.
    void add(CommandBuffer_Dx9* buffer, const char* name);
    // False when the capture is finished (or failed) and the writer can go.
    bool writeStep();

private:
    Device_Dx9* m_device;
    std::vector<std::pair<std::string, Core::RefPtr<CommandBuffer_Dx9>>> m_buffers;
    bool m_writing = false;
};

} // namespace Render
